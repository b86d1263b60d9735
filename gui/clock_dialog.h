#pragma once
// The camera clocks dialog: a list of camera models, each with the offset its clock is
// wrong by. It knows nothing of what the corrections do; whoever opens it checks each row
// (a function that says what is wrong with it) and keeps the list.
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QTableWidget;

namespace nimbrel {

class ClockDialog : public QDialog {
public:
    struct Row {
        QString model;
        QString offset;  // "+1:00:00", "-0:00:30", "+1 2:00:00"
    };
    // What is wrong with a row; empty when it is fine.
    using Check = std::function<QString(const Row& row)>;

    ClockDialog(const std::vector<Row>& rows, Check check, QWidget* parent = nullptr);
    // The rows as edited, without the empty ones.
    std::vector<Row> rows() const;

    void accept() override;

private:
    void add_row(const Row& row);

    Check check_;
    QTableWidget* table_;
    QLabel* problem_;
};

} // namespace nimbrel
