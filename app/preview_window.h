#pragma once
// The preview of new names: a window beside the main window with a row for each name the
// page in front would rename, its new name, and why it would fail. It follows the fields,
// the pattern, the page, the directory and the files that come and go in it, after a short
// pause, and plans on a thread of its own. Its columns sort by a click; F5 reads the
// directory again, Escape closes the window.
#include "plan_worker.h"

#include "engine/file_order.h"
#include "engine/rename_plan.h"

#include <QFileSystemWatcher>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QScreen;
class QSortFilterProxyModel;
class QTreeView;

namespace nimbrel {

class RenamePlanRows;

class PlanTable;
class PlanWorker;

// The pause after the last change before the new names are worked out.
inline constexpr int kPreviewPauseMs = 150;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // The window it stands beside, as it is when asked.
    struct Beside {
        QRect frame;         // with its frame
        QSize frame_margins; // what the frame adds to the window's size
        int pages_left = 0;  // where its pages begin
        QScreen* screen = nullptr;
    };
    struct Input {
        std::function<PlanInput()> plan;  // what a plan is to be made of now
        std::function<Beside()> beside;
        // The names typed into the table (the Template page's), where "Go !" takes them.
        std::function<NamesByHand()> typed;
        std::function<void(NamesByHand)> set_typed;
    };

    // A window of its own, over `parent`, which it follows as told by fields_changed and
    // files_changed.
    PreviewWindow(QWidget* parent, Input input);
    ~PreviewWindow() override;

    // Shows the window beside the main window (placed there the first time only), and the
    // plan of the page in front as soon as it is made.
    void open();

    QTreeView* table() const { return view_; }
    PlanTable* rows() const { return model_; }
    QLabel* count_line() const { return count_; }
    // The line above the table that names the order of its rows.
    QLabel* order_line() const { return order_; }
    // The plan shown is that of the fields, page and directory as they are now.
    bool up_to_date() const;

    // Where a window of `frame` goes beside a main window framed by `main_frame` on a
    // screen whose free area is `available`: to its right where it fits, else to its left,
    // else wherever it fits best within the screen.
    // Beside the main window, right or left, where the screen has room; otherwise over the
    // main window's lists, its right edge where the pages begin (`pages_left`), so that the
    // fields being typed into stay in sight.
    static QPoint place_beside(const QRect& main_frame, int pages_left, const QSize& frame, const QRect& available);
    // The width of a frame that would be `wanted` wide, so that it stands beside the main
    // window rather than over it: narrowed to the wider room beside it where that is no
    // narrower than a readable table, else as wanted.
    static int width_beside(const QRect& main_frame, int wanted, const QRect& available);

public slots:
    // A field, a choice, the pattern or the page in front changed.
    void fields_changed();
    // The directory shown changed, or its files may have.
    void files_changed();
    // The directory is read again and planned at once.
    void read_again();

signals:
    // A plan was put into the table.
    void plan_shown();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void request_plan();
    void show_plan(std::uint64_t id, std::shared_ptr<const RenamePlanRows> rows);
    // A new name typed into a row of the table shown.
    void name_typed(int row, const QString& name);
    // Typed names that the plan shown did not take (the page's fields now plan another name
    // for the file) are dropped.
    void drop_untaken_names(const RenamePlanRows& rows);
    void fit_name_columns();
    void choose_colours();
    void watch(const std::string& directory);
    void directory_changed();

    Input input_;
    PlanTable* model_;
    QSortFilterProxyModel* sorted_;
    QTreeView* view_;
    QLabel* count_;
    QLabel* order_;
    std::shared_ptr<const RenamePlanRows> shown_rows_;
    Operation requested_operation_ = Operation::Delete;
    FileOrder requested_order_;
    std::string requested_directory_;
    NamesByHand requested_typed_;
    QTimer pause_;
    QFileSystemWatcher watcher_;
    std::uint64_t requested_ = 0;      // id of the last request
    std::uint64_t shown_ = 0;          // id of the plan in the table
    bool columns_set_by_user_ = false;  // a name column's width dragged by the user
    bool fitting_columns_ = false;
    std::uint64_t files_generation_ = 1;
    bool placed_ = false;
    std::unique_ptr<PlanWorker> worker_;  // last: stopped first
};

} // namespace nimbrel
