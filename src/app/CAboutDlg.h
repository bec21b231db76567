#pragma once

#include <QDialog>

class CMyStatic;
class QLabel;

// The About box: banner, name, version and notice, and three link lines.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_version;
};
