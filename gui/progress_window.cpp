#include "progress_window.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <utility>

namespace nimbrel {

namespace {

// Names between two looks at the clock: a look costs more than a name's check.
constexpr unsigned kNamesPerLook = 32;
constexpr auto kRepaintEvery = std::chrono::milliseconds(40);

QString grouped(std::size_t number)
{
    QString digits = QString::number(number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(u' '));
    return digits;
}

// A bar counts in int: counts beyond it are scaled down together.
int bar_units(std::size_t count, std::size_t total)
{
    if (total <= static_cast<std::size_t>(INT_MAX))
        return static_cast<int>(count);
    return static_cast<int>(static_cast<double>(count) / static_cast<double>(total) * INT_MAX);
}

} // namespace

WindowProgress::WindowProgress(QWidget* window, QString what, int delay_ms, QString reading)
    : window_(window), what_(std::move(what)), reading_(std::move(reading)), delay_(std::chrono::milliseconds(delay_ms)), started_(Clock::now()),
      last_look_(started_)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

WindowProgress::~WindowProgress() { finished(); }

void WindowProgress::finished()
{
    delete dialog_;
    if (busy_)
        QApplication::restoreOverrideCursor();
    busy_ = false;
}

bool WindowProgress::keep_going(std::size_t done, std::size_t total)
{
    const bool new_stage = std::exchange(new_stage_, false);
    if (calls_++ % kNamesPerLook != 0 && !new_stage)
        return !stopped_;
    const Clock::time_point now = Clock::now();
    if (now - last_look_ < kRepaintEvery && dialog_ && !new_stage)
        return !stopped_;
    if (!dialog_ && busy_ && now - started_ >= delay_)
        show(done, total);
    if (dialog_)
        tell(done, total);
    last_look_ = now;
    // Until the progress window stands between the user and the main window, the main
    // window repaints but takes no input.
    QCoreApplication::processEvents(dialog_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !stopped_;
}

void WindowProgress::stage(Stage stage)
{
    stage_ = stage;
    // The first count of a stage is shown at once, not after a round of names.
    new_stage_ = true;
}

void WindowProgress::tell(std::size_t done, std::size_t total)
{
    label_->setText(text().arg(grouped(done), grouped(total)));
    bar_->setMaximum(std::max(1, bar_units(total, total)));
    bar_->setValue(std::min(bar_->maximum(), bar_units(done, total)));
}

void WindowProgress::show(std::size_t done, std::size_t total)
{
    dialog_ = new QDialog(window_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog_->setObjectName(kProgressWindowName);
    dialog_->setWindowTitle("Nimbrel");
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setFont(window_ ? window_->font() : QApplication::font());
    label_ = new QLabel(dialog_);
    label_->setObjectName("count");
    int widest = 0;
    for (const QString* text : {&what_, &reading_})
        if (!text->isEmpty())
            widest = std::max(widest, label_->fontMetrics().horizontalAdvance(text->arg(grouped(total), grouped(total))));
    label_->setMinimumWidth(widest + 8);
    bar_ = new QProgressBar(dialog_);
    bar_->setObjectName("bar");
    bar_->setMinimum(0);
    bar_->setTextVisible(false);
    tell(done, total);
    auto* stop = new QPushButton(QObject::tr("Stop"), dialog_);
    stop->setObjectName(kStopButtonName);
    const auto stop_the_run = [this, stop] {
        stopped_ = true;
        stop->setEnabled(false);
    };
    QObject::connect(stop, &QPushButton::clicked, dialog_, stop_the_run);
    // Escape closes a dialog: here it stops the run too, so the run never goes on behind a
    // hidden window while the main window takes input.
    QObject::connect(dialog_, &QDialog::rejected, dialog_, stop_the_run);
    auto* layout = new QVBoxLayout(dialog_);
    auto* count = new QHBoxLayout;
    count->addWidget(label_);
    count->addWidget(bar_, 1);
    layout->addLayout(count);
    layout->addWidget(stop, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog_->show();
    stop->setFocus();
}

} // namespace nimbrel
