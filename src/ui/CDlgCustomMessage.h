#pragma once

#include <QDialog>
#include <QLabel>

// A label that shows a hand cursor and reports clicks: the folder line.
class CMyStatic : public QLabel {
    Q_OBJECT
public:
    explicit CMyStatic(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The completion dialog: where the repaired files are, the folder line opening it.
class CDlgCustomMessage : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCustomMessage(const QString& folder, QWidget* parent = nullptr);
    QString m_strFolder;
    CMyStatic* m_stcFolder;
};
