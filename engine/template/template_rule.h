#pragma once
// The Template page's rule: the whole plan made before the first rename (the values read on
// worker threads, every new name, the safe order), then one step at a time.
#include "engine/controls.h"
#include "engine/rename_loop.h"

#include <memory>

namespace nimbrel {

std::unique_ptr<NameRule> make_template_rule(const Controls& controls, long long file_count);

} // namespace nimbrel
