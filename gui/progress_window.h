#pragma once
// How far a long rename process, undo or conversion has come: after a short delay a small
// modal window ("Renaming 12 345 of 100 000 files") with a progress bar and a Stop button. While the work goes
// on the windows repaint, the main window takes no input and the cursor is busy.
#include "platform/progress.h"

#include <QPointer>
#include <QString>
#include <chrono>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace nimbrel {

// The object names of the progress window and its Stop button.
inline constexpr const char* kProgressWindowName = "progress";
inline constexpr const char* kStopButtonName = "stop";

class WindowProgress : public Progress {
public:
    // `what` holds %1 for the names done and %2 for all of them; `reading` likewise, for
    // the reading stage (empty: `what` throughout).
    WindowProgress(QWidget* window, QString what, int delay_ms, QString reading = {});
    ~WindowProgress() override;
    WindowProgress(const WindowProgress&) = delete;
    WindowProgress& operator=(const WindowProgress&) = delete;

    bool keep_going(std::size_t done, std::size_t total) override;
    void stage(Stage stage) override;
    void finished() override;
    bool shown() const { return dialog_ != nullptr; }

private:
    using Clock = std::chrono::steady_clock;
    void show(std::size_t done, std::size_t total);
    void tell(std::size_t done, std::size_t total);
    const QString& text() const { return stage_ == Stage::Reading && !reading_.isEmpty() ? reading_ : what_; }

    QWidget* window_;
    QString what_;
    QString reading_;
    Stage stage_ = Stage::Working;
    bool new_stage_ = false;
    Clock::duration delay_;
    Clock::time_point started_;
    Clock::time_point last_look_;
    unsigned calls_ = 0;
    bool stopped_ = false;
    bool busy_ = true;  // the busy cursor is set
    QPointer<QDialog> dialog_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

} // namespace nimbrel
