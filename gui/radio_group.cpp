/*
 * Builds a titled column of radio buttons whose ids in the QButtonGroup are their indexes, so
 * reading and setting by index go through the group.
 */
#include "radio_group.h"

#include <QVBoxLayout>

namespace nimbrel {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, int selected, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
    // An index without a button leaves every button unchecked, and item_index then reads -1.
    set_item_index(selected);
}

void RadioGroup::set_item_index(int index)
{
    if (QAbstractButton* button = buttons_->button(index))
        button->setChecked(true);
}

QRadioButton* RadioGroup::item(int index) const { return qobject_cast<QRadioButton*>(buttons_->button(index)); }

} // namespace nimbrel
