#pragma once
// Draws the cells of a list as Qt's styled delegate does, pixel for pixel, but keeps each
// cell text laid out. Qt's delegate shapes and lays out every text it draws twice over at
// every paint (once to decide whether it must be elided, once to draw it), which is most of
// what repainting a list costs; a new sort of the results list repaints every visible cell
// with texts it drew a moment before.
//
// Only a plain single-line text cell takes the kept layouts: the style still draws the cell's
// background and selection, and the text is drawn in the colour, place and elision the common
// style gives it. Anything else (icons, check boxes, word wrap, the focus frame, an editor,
// texts of several lines, style sheets that style the items themselves) is left to Qt's own
// delegate.

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <memory>
#include <unordered_map>

namespace lx::app {

class CellTextDelegate : public QStyledItemDelegate {
public:
    explicit CellTextDelegate(QWidget& view);
    ~CellTextDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The view's style, style sheet or font changed: what was laid out is laid out anew, and
    // whether the style sheets style the items themselves is looked at again.
    void restyle();

    // True when a style sheet in force styles the items of an item view (an "::item" rule
    // that may apply to the view): their texts are left to Qt then.
    static bool SheetStylesItems(const QString& sheet);

private:
    // A text laid out for a text rectangle of one size, as the common style lays it out.
    struct Key {
        QString text;
        int width = 0;
        int height = 0;
        int alignment = 0;
        int direction = 0;
        int elide = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    struct Laid {
        std::unique_ptr<QTextLayout> layout;  // null: nothing of the text shows in the cell
        int top = 0;                          // where the first line starts, below the rectangle's top
    };

    const Laid& laidOut(const QString& text, const QStyleOptionViewItem& option, const QRect& textRect) const;

    QWidget& m_view;
    bool m_plain = true;  // the style sheets leave the items to the style
    mutable QFont m_font;
    // The palette of cells coloured by the model: the view's palette it was made from, the
    // colour, and the palette with that colour for text.
    mutable QPalette m_colouredFrom, m_coloured;
    mutable QBrush m_colour;
    mutable std::unordered_map<Key, Laid, KeyHash> m_laid;
};

}  // namespace lx::app
