#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The program's arguments split into options ("--key" or "--key=value") and plain arguments. The program path
// comes first and is dropped. A lone "--" turns the rest plain and is itself stored nowhere; the first plain
// argument ends option parsing, so every later argument is plain too.
//
// An option's key is the text up to its first "="; its value the rest ("--key=a=b" stores "a=b", "--key=" an
// empty text, "--key" a null text). One pair of double quotes around a value longer than one character is
// removed. A key given twice keeps the later value. Keys keep their case.
class CommandLine
{
public:
    explicit CommandLine(const QStringList& arguments);

    const QVariantMap& GetOptions() const { return m_options; }
    const QStringList& GetPlainArguments() const { return m_plainArguments; }

private:
    QVariantMap m_options;
    QStringList m_plainArguments;
};

// The options ask for a batch mode: they hold "verify", "convert", "export" or "export-js", spelled exactly so.
bool IsBatchMode(const QVariantMap& options);

// The batch run only writes the player script: a batch mode is asked for and "export-js", in any case, is among
// the options, which the batch dispatcher then runs whatever else they ask.
bool IsPlayerScriptExport(const QVariantMap& options);
