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
    // summary, when given, says how the run went ("3 file(s) repaired, 1 failed").
    explicit CDlgCustomMessage(const QString& folder, QWidget* parent = nullptr, const QString& summary = QString());
    QString m_strFolder;
    CMyStatic* m_stcFolder;
};
