#include "progress_window.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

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

} // namespace

WindowProgress::WindowProgress(QWidget* window, QString what, int delay_ms)
    : window_(window), what_(std::move(what)), delay_(std::chrono::milliseconds(delay_ms)), started_(Clock::now()),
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
    if (calls_++ % kNamesPerLook != 0)
        return !stopped_;
    const Clock::time_point now = Clock::now();
    if (now - last_look_ < kRepaintEvery && dialog_)
        return !stopped_;
    if (!dialog_ && busy_ && now - started_ >= delay_)
        show(done, total);
    if (dialog_)
        label_->setText(what_.arg(grouped(done), grouped(total)));
    last_look_ = now;
    // Until the progress window stands between the user and the main window, the main
    // window repaints but takes no input.
    QCoreApplication::processEvents(dialog_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !stopped_;
}

void WindowProgress::show(std::size_t done, std::size_t total)
{
    dialog_ = new QDialog(window_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog_->setObjectName(kProgressWindowName);
    dialog_->setWindowTitle("Nimbrel");
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setFont(window_ ? window_->font() : QApplication::font());
    label_ = new QLabel(what_.arg(grouped(done), grouped(total)), dialog_);
    label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(what_.arg(grouped(total), grouped(total))) + 8);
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
    layout->addWidget(label_);
    layout->addWidget(stop, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog_->show();
    stop->setFocus();
}

} // namespace nimbrel
