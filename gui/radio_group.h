#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

namespace nimbrel {

// A titled group of radio buttons with exactly one selected item, read and set by index.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, int selected, QWidget* parent = nullptr);

    int item_index() const { return buttons_->checkedId(); }
    void set_item_index(int index);
    int count() const { return static_cast<int>(buttons_->buttons().size()); }
    QRadioButton* item(int index) const;

private:
    QButtonGroup* buttons_;
};

} // namespace nimbrel
