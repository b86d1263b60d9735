/*
 * Records each field read in order, lets on_text_read change the fields, then returns the value
 * read after that hook ran.
 */
#include "fake_controls.h"

namespace nimbrel::test {

std::string FakeControls::text(std::string_view control) const
{
    const std::string value = FieldValues::text(control);  // an unknown name throws here
    auto* self = const_cast<FakeControls*>(this);
    self->text_reads.emplace_back(control);
    if (on_text_read) {
        on_text_read(control);
        return FieldValues::text(control);
    }
    return value;
}

} // namespace nimbrel::test
