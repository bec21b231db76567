#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A password typed for an encrypted file, and whether it is the one to try
// first on the rest of the batch. Held in memory only, never stored.
struct PasswordAnswer {
    QString password;
    bool forTheRest = false;
};

// Every modal question and message of the window goes through here, so that
// tests answer them and nothing blocks when no one is looking.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void Message(const QString& text) = 0;                   // OK only
    virtual bool Ask(const QString& text) = 0;                       // Yes / No; true on Yes
    virtual QStringList OpenPdfFiles(const QString& title) = 0;      // empty when cancelled
    // Empty when cancelled; the chooser opens at start when it is given.
    virtual QString ChooseFolder(const QString& title, const QString& start) = 0;
    // The completion dialog: the destination, and how many files were repaired and failed.
    virtual void ShowCompletion(const QString& folder, const QString& summary) = 0;
    // The password of file, which the empty one does not open; wrongBefore
    // when the one given last did not open it either. Nothing when cancelled.
    virtual std::optional<PasswordAnswer> AskPassword(const QString& file, bool wrongBefore) = 0;
};

class QUrl;

// Opens a folder, file, web or mail link in the desktop's program for it; when
// nothing can open it (no xdg-open, say), tells the user through the prompts
// the main window set, with the path, instead of failing silently.
bool OpenExternally(const QUrl& url);
void SetOpenFailurePrompts(Prompts* prompts);

// The real dialogs, parented to the given window.
class QWidget;
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Message(const QString& text) override;
    bool Ask(const QString& text) override;
    QStringList OpenPdfFiles(const QString& title) override;
    QString ChooseFolder(const QString& title, const QString& start) override;
    void ShowCompletion(const QString& folder, const QString& summary) override;
    std::optional<PasswordAnswer> AskPassword(const QString& file, bool wrongBefore) override;

private:
    QWidget* m_parent;
};
