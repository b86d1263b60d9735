#pragma once
// The preview of new names: a window beside the main window with a row for each name the
// page in front would rename, its new name, and why it would fail. It follows the fields,
// the pattern, the page and the directory, after a short pause in typing, and plans on a
// thread of its own.
#include "engine/rename_plan.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

class QLabel;
class QTreeView;
namespace nimbrel {

class MainWindow;
class PlanTable;
class PlanWorker;

// The pause after the last change before the new names are worked out.
inline constexpr int kPreviewPauseMs = 150;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(MainWindow& main_window);
    ~PreviewWindow() override;

    // Shows the window beside the main window (placed there the first time only), and the
    // plan of the page in front as soon as it is made.
    void open();

    QTreeView* table() const { return view_; }
    PlanTable* rows() const { return model_; }
    QLabel* count_line() const { return count_; }
    // The plan shown is that of the fields, page and directory as they are now.
    bool up_to_date() const;

    // Where a window of `frame` goes beside a main window framed by `main_frame` on a
    // screen whose free area is `available`: to its right where it fits, else to its left,
    // else wherever it fits best within the screen.
    // Beside the main window, right or left, where the screen has room; otherwise over the
    // main window's lists, its right edge where the pages begin (`pages_left`), so that the
    // fields being typed into stay in sight.
    static QPoint place_beside(const QRect& main_frame, int pages_left, const QSize& frame, const QRect& available);

signals:
    // A plan was put into the table.
    void plan_shown();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fields_changed();
    void files_changed();
    void request_plan();
    void show_plan(std::uint64_t id, std::shared_ptr<const RenamePlan> plan);
    void choose_colours();

    MainWindow& main_;
    PlanTable* model_;
    QTreeView* view_;
    QLabel* count_;
    QTimer pause_;
    std::uint64_t requested_ = 0;      // id of the last request
    std::uint64_t shown_ = 0;          // id of the plan in the table
    std::uint64_t files_generation_ = 1;
    bool placed_ = false;
    std::unique_ptr<PlanWorker> worker_;  // last: stopped first
};

} // namespace nimbrel
