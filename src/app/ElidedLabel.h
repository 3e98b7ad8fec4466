#pragma once
// A one-line label that never asks for more width than it gets: a text too long for it is
// shortened in the middle with an ellipsis, so that both ends of a path stay readable, and
// the whole text is its tool tip.

#include <QLabel>

namespace lx::app {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void elide();

    QString m_fullText;
};

}  // namespace lx::app
