// The Template page's plan on a directory of photos: the reading of their dates on worker
// threads and on one, then a new plan from the values already read, as a keystroke in the
// template field makes it; and the peak memory per file. Prints one line per part:
//   template_plan DIR [TEMPLATE] [THREADS]
#include "engine/template_plan.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> names_in(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace nimbrel;
    if (argc < 2) {
        std::fprintf(stderr, "usage: template_plan DIR [TEMPLATE] [THREADS]\n");
        return 2;
    }
    const std::string directory = argv[1];
    const std::string text = argc > 2 ? argv[2] : "{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}";
    const unsigned threads = argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : 0;
    TemplateError error;
    const NameTemplate made = NameTemplate::parse(text, error);
    if (!made.ok()) {
        std::fprintf(stderr, "%s\n", error.message.c_str());
        return 2;
    }
    TemplatePlanInput input;
    input.directory = directory;
    input.names = names_in(directory);
    const std::size_t files = input.names.size();

    auto start = std::chrono::steady_clock::now();
    const TemplateReads reads = read_template_values(directory, input.names, made.needs(), nullptr, threads);
    const double read_many = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const TemplateReads one = read_template_values(directory, input.names, made.needs(), nullptr, 1);
    const double read_one = seconds_since(start);

    // A keystroke: a new template over the values already read.
    const NameTemplate typed = NameTemplate::parse(text + "x", error);
    start = std::chrono::steady_clock::now();
    std::vector<TemplateName> names;
    names.reserve(files);
    for (std::size_t i = 0; i < files; ++i)
        names.push_back(typed.render(template_values(reads, input.names, i, static_cast<long long>(i) + 1, input.today)));
    give_counters(names, false);
    std::vector<PlannedRename> renames;
    for (std::size_t i = 0; i < files; ++i)
        renames.push_back({input.names[i], names[i].ok ? std::string_view(names[i].text) : std::string_view()});
    const SafeOrder order = safe_order(renames, {}, false);
    const double replan = seconds_since(start);

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("files %zu\n", files);
    std::printf("read threads %.3f s (%.0f files/s)\n", read_many, files / std::max(read_many, 1e-9));
    std::printf("read one-thread %.3f s (%.0f files/s)\n", read_one, files / std::max(read_one, 1e-9));
    std::printf("replan %.3f s (%zu steps)\n", replan, order.steps.size());
    std::printf("peak-memory %ld KiB (%.0f bytes a file)\n", usage.ru_maxrss,
                files ? usage.ru_maxrss * 1024.0 / static_cast<double>(files) : 0.0);
    return one.files.size() == files ? 0 : 1;
}
