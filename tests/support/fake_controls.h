#pragma once
// A table of control values standing in for the main window in tests.
#include "engine/controls.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nimbrel::test {

class FakeControls : public Controls {
public:
    // Starts with the main window's defaults.
    FakeControls();

    std::string text(std::string_view control) const override;
    void set_text(std::string_view control, const std::string& text) override;
    int item_index(std::string_view control) const override;
    void set_item_index(std::string_view control, int index) override;
    bool is_checked(std::string_view control) const override;
    void set_checked(std::string_view control, bool checked) override;
    void set_spin_position(std::string_view control, int position) override;
    void start_timer(std::string_view control) override;
    std::string directory() const override;
    void set_directory(const std::string& path) override;  // chdir; InputOutputError
    void refresh_directory_controls() override { ++directory_refreshes; }
    void reread_file_list() override { ++file_list_rereads; }

    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, int, std::less<>> items;
    std::map<std::string, bool, std::less<>> checks;
    std::map<std::string, int, std::less<>> spins;
    std::vector<std::string> started_timers;
    std::vector<std::string> text_reads;  // names of the fields read, in order
    int directory_refreshes = 0;
    int file_list_rereads = 0;
    // Called on every text read; a test may change fields mid-run with it.
    std::function<void(std::string_view control)> on_text_read;
};

} // namespace nimbrel::test
