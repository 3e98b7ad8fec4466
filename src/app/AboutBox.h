#pragma once
// The about box: the program's identity from its version data, and the machine it
// runs on.

#include <QDialog>

class QLabel;

namespace lx::app {

class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    QLabel* lines[3];

protected:
    void showEvent(QShowEvent* e) override;     // fills the three texts on every showing
    void keyPressEvent(QKeyEvent* e) override;  // Escape closes the box with OK
};

}  // namespace lx::app
