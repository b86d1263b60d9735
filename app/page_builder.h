#pragma once
// The window's controls made from the tables of operations and fields and the window's
// layout: each operation's page with its labels, notices, fields, spin buttons, Go button
// and timer, every control under the name the table gives it.
#include "page_layout.h"

#include "engine/operations.h"

#include "gui/qt_text.h"

#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace nimbrel {

class PageControl;
class TokenLine;

// Every control, menu item and timer of the window by its name.
class NamedControls {
public:
    // `object` named `name`, and found by it from now on.
    template <class T>
    T* add(T* object, std::string_view name)
    {
        object->setObjectName(qt_text(name));
        named_.emplace(std::string(name), object);
        return object;
    }
    // Null when there is none.
    QObject* find(std::string_view name) const;
    template <class T>
    T* find_as(std::string_view name) const
    {
        return qobject_cast<T*>(find(name));
    }
    // The control of that name and kind; a name the window does not have is a programming
    // error (std::invalid_argument).
    template <class T>
    T* required(const char* kind, std::string_view name) const
    {
        if (T* control = find_as<T>(name))
            return control;
        throw no_such(kind, name);
    }
    static std::invalid_argument no_such(const char* kind, std::string_view name);

private:
    std::unordered_map<std::string, QObject*> named_;
};

class PageBuilder {
public:
    // Controls made are named in `named`; `owner` gets the timers, and `changed` is called
    // on every change of a field.
    PageBuilder(NamedControls& named, QObject* owner, std::function<void()> changed)
        : named_(named), owner_(owner), changed_(std::move(changed))
    {
    }

    QLabel* add_label(QWidget* parent, std::string_view name, const char* caption, int x, int y);
    // A line of the Template page's tokens, each a link with its tooltip.
    TokenLine* add_token_line(QWidget* parent, const LabelLayout& layout);
    QLineEdit* add_edit(QWidget* parent, const FieldDefinition& definition, const FieldLayout& layout);
    void add_field(QWidget* page, const FieldDefinition& definition, const FieldLayout& layout);
    // The page of `operation`, added to `pages`.
    void add_page(PageControl& pages, const OperationDefinition& operation);
    // Tab visits the controls named in `window_order` first, then each page in its own
    // order; Qt skips the hidden pages.
    void set_tab_order(std::vector<std::string_view> window_order) const;

    // Every label made, for the choice of the font.
    const std::vector<QLabel*>& labels() const { return labels_; }

private:
    NamedControls& named_;
    QObject* owner_;
    std::function<void()> changed_;
    std::vector<QLabel*> labels_;
};

} // namespace nimbrel
