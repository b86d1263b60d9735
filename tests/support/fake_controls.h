#pragma once
// The window's fields without a window, recording what the code under test reads and
// asks of the window.
#include "control_name.h"

#include "engine/field_values.h"

#include <functional>
#include <string>
#include <vector>

namespace nimbrel::test {

class FakeControls : public FieldValues {
public:
    std::string text(std::string_view control) const override;
    void refresh_directory_controls() override { ++directory_refreshes; }
    void reread_file_list() override { ++file_list_rereads; }

    std::vector<std::string> text_reads;  // names of the fields read, in order
    int directory_refreshes = 0;
    int file_list_rereads = 0;
    // Called on every text read; a test may change fields mid-run with it.
    std::function<void(std::string_view control)> on_text_read;
};

} // namespace nimbrel::test
