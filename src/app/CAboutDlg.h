#pragma once

#include <QDialog>

class CMyStatic;
class QLabel;
class QWidget;

// The components the program ships and links, with their licences.
extern const char* const kLicences;
void ShowLicences(QWidget* parent);

// The About box: banner, name, version, three link lines, and the licences of
// what the program ships and links.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_version;
};
