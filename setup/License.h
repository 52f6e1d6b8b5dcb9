#pragma once
// The licence window: the agreement in rich text and the two buttons "I Agree" and
// "I Don't Agree".

#include <string>

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace setup {

class TfrmLicense final : public QDialog {
    Q_OBJECT
public:
    // Modal results of the two buttons.
    static constexpr int kAgree = 1;
    static constexpr int kDontAgree = 2;

    // Builds the window and runs FormCreate, which loads setupDir + "License.rtf".
    TfrmLicense(std::string setupDir, QWidget* owner);
    Q_DISABLE_COPY_MOVE(TfrmLicense)

    // Shows the window modally and returns kAgree or kDontAgree. With TELLWICK_DIALOG_ANSWERS
    // set, the answer ("I Agree" or "I Don't Agree") is taken from there instead of a person.
    // Either way the window is logged as a form with the answer given.
    int ShowModal();

    QTextEdit* efLicense = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* pbDontAgree = nullptr;

protected:
    // Esc and a close request answer as "I Don't Agree" does.
    void reject() override;

private:
    void BuildControls();
    void LoadBuiltinAgreement();
    void FormCreate();

    std::string setupDir_;
};

}  // namespace setup
