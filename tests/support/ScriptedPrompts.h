#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "ui/Prompts.h"

// Answers the window's questions from a script and records what it was told.
class ScriptedPrompts : public Prompts {
public:
    std::deque<QStringList> files;
    std::deque<QString> folders;
    QStringList folderStarts;   // where each folder chooser opened
    std::deque<bool> answers;
    QStringList messages, questions;
    QStringList completions, summaries;
    std::function<void()> onAsk;
    std::deque<PasswordAnswer> passwords;   // one of no password: Cancel
    QStringList passwordQuestions;   // the file, and "wrong" after a password that did not open it

    void Message(const QString& text) override { messages << text; }
    bool Ask(const QString& text) override
    {
        questions << text;
        if (onAsk)
            onAsk();
        const bool yes = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return yes;
    }
    QStringList OpenPdfFiles(const QString&) override { return Take(files); }
    QString ChooseFolder(const QString&, const QString& start) override
    {
        folderStarts << start;
        return Take(folders);
    }
    void ShowCompletion(const QString& folder, const QString& summary) override
    {
        completions << folder;
        summaries << summary;
    }
    std::optional<PasswordAnswer> AskPassword(const QString& file, bool wrongBefore) override
    {
        passwordQuestions << file + (wrongBefore ? QStringLiteral(" wrong") : QString());
        const PasswordAnswer answer = Take(passwords);
        if (answer.password.isEmpty())
            return std::nullopt;
        return answer;
    }

private:
    template <typename T>
    static T Take(std::deque<T>& queue)
    {
        if (queue.empty())
            return T();
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};
