/*
 * Builds a two-column table of camera models and offsets, with buttons to add and remove rows and
 * a hidden label for problems. Accept runs the caller's check on each row that is not blank and
 * stays open at the first row it rejects. rows() reads the table the same way, so the list kept
 * afterwards holds exactly the rows that passed.
 */
#include "gui/clock_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nimbrel {

ClockDialog::ClockDialog(const std::vector<Row>& rows, Check check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)), table_(new QTableWidget(0, 2, this)), problem_(new QLabel(this))
{
    setObjectName("clock_dialog");
    setWindowTitle("Camera clocks");
    auto* intro = new QLabel("A camera whose clock was set wrong: its model, as its photos name it, and the time "
                             "to add to their date taken.",
                             this);
    intro->setWordWrap(true);
    table_->setObjectName("clock_table");
    table_->setHorizontalHeaderLabels({"Camera model", "Offset (±[D ]H:MM[:SS])"});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->verticalHeader()->hide();
    table_->setAccessibleName("Camera clocks");
    for (const Row& row : rows)
        add_row(row);

    auto* add = new QPushButton("&Add camera", this);
    add->setObjectName("clock_add");
    auto* remove = new QPushButton("&Remove", this);
    remove->setObjectName("clock_remove");
    // The new row is made current and its model cell opened for editing, so the user can type the
    // model at once.
    connect(add, &QPushButton::clicked, this, [this] {
        add_row({});
        table_->setCurrentCell(table_->rowCount() - 1, 0);
        table_->editItem(table_->item(table_->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no row is current, and then nothing is removed.
        if (table_->currentRow() >= 0)
            table_->removeRow(table_->currentRow());
    });
    problem_->setObjectName("clock_problem");
    problem_->setWordWrap(true);
    // The label stays hidden until accept finds a bad row.
    problem_->setStyleSheet("color: #b00000");
    problem_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ClockDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ClockDialog::reject);
    auto* row_buttons = new QHBoxLayout;
    row_buttons->addWidget(add);
    row_buttons->addWidget(remove);
    row_buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(table_);
    layout->addLayout(row_buttons);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    resize(440, 300);
}

void ClockDialog::add_row(const Row& row)
{
    const int at = table_->rowCount();
    table_->insertRow(at);
    table_->setItem(at, 0, new QTableWidgetItem(row.model));
    table_->setItem(at, 1, new QTableWidgetItem(row.offset));
}

std::vector<ClockDialog::Row> ClockDialog::rows() const
{
    std::vector<Row> rows;
    for (int i = 0; i < table_->rowCount(); ++i) {
        const auto text = [&](int column) {
            const QTableWidgetItem* item = table_->item(i, column);
            // A cell without an item reads as empty text.
            return item ? item->text().trimmed() : QString();
        };
        Row row{text(0), text(1)};
        // A row is dropped only when both cells are blank after trimming: a row with only an
        // offset, such as ("", "+1:00:00"), is kept, while ("  ", "") is dropped.
        if (!row.model.isEmpty() || !row.offset.isEmpty())
            rows.push_back(row);
    }
    return rows;
}

void ClockDialog::accept()
{
    // A bad row keeps the dialog open, that row chosen and what is wrong with it shown.
    for (int i = 0; i < table_->rowCount(); ++i) {
        const QTableWidgetItem* model = table_->item(i, 0);
        const QTableWidgetItem* offset = table_->item(i, 1);
        // The row is read exactly as rows() reads it, so the check sees the values that would be
        // returned.
        const Row row{model ? model->text().trimmed() : QString(), offset ? offset->text().trimmed() : QString()};
        if (row.model.isEmpty() && row.offset.isEmpty())
            continue;
        // With no check given, every row passes.
        const QString wrong = check_ ? check_(row) : QString();
        if (!wrong.isEmpty()) {
            problem_->setText(wrong);
            problem_->show();
            // The cursor goes to the model cell when the model is blank, and to the offset cell
            // otherwise.
            table_->setCurrentCell(i, row.model.isEmpty() ? 0 : 1);
            return;
        }
    }
    // Reached only when no row reported a problem.
    QDialog::accept();
}

} // namespace nimbrel
