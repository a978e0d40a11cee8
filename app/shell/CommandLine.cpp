/*
 * Splits the arguments in one forward pass, where a single flag decides whether options are still
 * accepted and is never reset. The two queries below work on the resulting map and differ in how
 * they treat case.
 */
#include "CommandLine.h"

CommandLine::CommandLine(const QStringList& arguments)
{
    bool restIsPlain = false;
    for (int index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument == QLatin1String("--") && !restIsPlain) {
            restIsPlain = true;
            continue;
        }
        // Setting the flag here makes "scene --verify" two plain arguments.
        if (restIsPlain || !argument.startsWith(QLatin1String("--"))) {
            restIsPlain = true;
            m_plainArguments.append(argument);
            continue;
        }
        const QString option = argument.mid(2);
        const int separator = option.indexOf(QLatin1Char('='));
        QString value;
        if (separator >= 0) {
            // Cuts at the first "=" only, so later ones stay in the value.
            value = option.mid(separator + 1);
            // mid() of an empty rest is null; "--key=" stores an empty text, unlike "--key".
            if (value.isNull())
                value = QLatin1String("");
        }
        // A shell can pass quotes through (--key="a b"); one pair of them is not part of the value.
        if (value.size() > 1 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        m_options.insert(option.left(separator >= 0 ? separator : option.size()), value);
    }
}

bool IsBatchMode(const QVariantMap& options)
{
    // Case matters in this lookup: "Verify" alone does not start a batch run.
    for (const char* key : {"verify", "convert", "export", "export-js"}) {
        if (options.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

bool IsPlayerScriptExport(const QVariantMap& options)
{
    // "Export-JS" alone therefore gives false, but together with "verify" it gives true.
    if (!IsBatchMode(options))
        return false;
    for (auto option = options.cbegin(); option != options.cend(); ++option) {
        if (option.key().compare(QLatin1String("export-js"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
