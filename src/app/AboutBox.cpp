/*
 * Shows three centred labels in a raised panel above a default OK button. The constructor only
 * builds the widgets; showEvent fills the labels on every showing, from the application's
 * organization, name and version and the platform's system and computer names, then fixes the size
 * and centres the box.
 */
#include "app/AboutBox.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lx::app {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Lintrex Reporter"));
    auto* v = new QVBoxLayout(this);
    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* pv = new QVBoxLayout(panel);
    // Bound by reference so that each slot of lines receives its new label.
    for (QLabel*& l : lines) {
        l = new QLabel;
        l->setAlignment(Qt::AlignCenter);
        pv->addWidget(l);
    }
    v->addWidget(panel);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignHCenter);
    setMinimumSize(285, 120);
}

void AboutBox::showEvent(QShowEvent* e)
{
    lines[0]->setText(QCoreApplication::organizationName() + u' ' + QCoreApplication::applicationName());
    lines[1]->setText(QStringLiteral("Version ") + QCoreApplication::applicationVersion());
    lines[2]->setText(QStringLiteral("Running ") + platform::operatingSystemName() + QStringLiteral(" on ")
                      + platform::computerName());
    adjustSize();
    // A fixed size, large enough that no text is clipped.
    setFixedSize(size().expandedTo(QSize(285, 120)));
    // Centres the box on its parent's frame; a box without a parent is not moved.
    if (parentWidget())
        move(parentWidget()->frameGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

void AboutBox::keyPressEvent(QKeyEvent* e)
{
    // Escape would reject the dialog by default; accepting it closes the box as OK does.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace lx::app
