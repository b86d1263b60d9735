/*
 * Carries one read's results across the C boundary: put_values writes the numbers into the
 * caller's nimbrel_media_values and hands each text to the caller's callback through put_text,
 * while outcome_code and source_code turn the C++ enums and source names into the interface's
 * integer codes.
 */
#pragma once
// What both media modules' entries share: the values of a read handed across the C
// boundary of media_module.h. Inside the modules only.
#include "media_module.h"
#include "media_values.h"

#include <cstring>
#include <string>

namespace nimbrel {

inline void put_text(nimbrel_media_put_text callback, void* receiver, int which, const std::string& text)
{
    // An empty text is never handed over, so the receiver keeps its own empty default for that
    // kind.
    if (!text.empty())
        callback(receiver, which, text.data(), text.size());
}

inline void put_failure(nimbrel_media_put_text callback, void* receiver, const char* reason)
{
    callback(receiver, NIMBREL_MEDIA_REASON, reason, std::strlen(reason));
}

inline int outcome_code(MediaRead read)
{
    switch (read) {
    case MediaRead::Value:
        return NIMBREL_MEDIA_VALUE;
    case MediaRead::None:
        return NIMBREL_MEDIA_NONE;
    case MediaRead::Failed:
        break;
    }
    // Failed breaks out to this return, so any value outside the three enumerators also gives
    // FAILED.
    return NIMBREL_MEDIA_FAILED;
}

inline int source_code(const char* source)
{
    // Starts at 1 because entry 0 is the empty "no source" name; "EXIF CreateDate" gives 2, and a
    // name not in the table gives NO_SOURCE.
    for (int code = 1; code < kDateSourceCount; ++code)
        if (std::strcmp(source, kDateSources[code]) == 0)
            return code;
    return NIMBREL_MEDIA_NO_SOURCE;
}

inline void put_values(const MediaValues& read, nimbrel_media_values* values, nimbrel_media_put_text callback,
                       void* receiver)
{
    values->outcome = outcome_code(read.outcome);
    values->file_size = read.file_size;
    values->modified_ns = read.modified_ns;
    put_text(callback, receiver, NIMBREL_MEDIA_REASON, read.reason);
    // After a failed read only the outcome, size, time and reason go out; every other field stays
    // as the caller left it.
    if (read.outcome == MediaRead::Failed)
        return;
    values->date_outcome = outcome_code(read.date.outcome);
    if (read.date.outcome == MediaRead::Failed)
        put_text(callback, receiver, NIMBREL_MEDIA_DATE_REASON, read.date.reason);
    values->date_source = source_code(read.date.source);
    values->taken = read.date.taken;
    values->has_offset = read.date.has_offset();
    put_text(callback, receiver, NIMBREL_MEDIA_MAKE, read.make);
    put_text(callback, receiver, NIMBREL_MEDIA_MODEL, read.model);
    put_text(callback, receiver, NIMBREL_MEDIA_LENS, read.lens);
    values->width = read.width;
    values->height = read.height;
    values->iso = read.iso;
    values->focal_length = read.focal_length;
    values->duration = read.duration;
    values->has_position = read.has_position;
    values->latitude = read.latitude;
    values->longitude = read.longitude;
}

} // namespace nimbrel
