#include "undo_commands.h"

#include "platform/text_stream.h"

namespace nimbrel {

int copy_file(MessageBoxes& boxes, const std::string& source, const std::string& destination)
{
    TextReader in;
    if (!in.open(source, Links::Follow).ok()) {
        boxes.error("Cannot open the source-file !");
        return 0;
    }
    TextWriter out;
    if (!out.open(destination, Links::Follow).ok()) {
        boxes.error("Cannot open the destination-file !");
        in.close();
        return 0;
    }
    // Byte by byte as text, handed on in chunks.
    std::string chunk;
    chunk.reserve(1 << 16);
    int c;
    while ((c = in.read_byte()) >= 0) {
        chunk.push_back(static_cast<char>(c));
        if (chunk.size() == chunk.capacity()) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    in.close();
    // A copy that did not reach the disk must not pass for one: the description file is
    // only changed once its copy is safe.
    if (!out.close().ok()) {
        boxes.error("Cannot write the destination-file !");
        return 0;
    }
    return 1;
}

} // namespace nimbrel
