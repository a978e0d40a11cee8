/*
 * Checks how program arguments are divided into options and plain arguments, and which options
 * make a batch run. The table rows go through CommandLine with a program path put in front, and
 * the parsed options are flattened to text for comparison. The same options are then passed to
 * IsBatchMode or IsPlayerScriptExport, so one parse feeds both questions. Letter case is kept by
 * the parser, and whether it matters is decided by those two functions.
 */
#include "CommandLine.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct sCommandLineCase
{
    const char* name;
    QStringList arguments; // after the program path
    QStringList plain;
    // Expected options as "key=value", "key" for a null value.
    QStringList options;
    // What IsBatchMode has to answer for the parsed options. Its keys count in lower case:
    // "--verify" makes a batch run and "--VERIFY" does not.
    bool batch;
};

// The map is walked in key order, so a row with several options would have to list them sorted and
// not in the order typed.
QStringList OptionTexts(const QVariantMap& options)
{
    QStringList texts;
    for (auto option = options.cbegin(); option != options.cend(); ++option) {
        const QString value = option.value().toString();
        // Tests for null and not for empty, which keeps two cases apart: "--verify" gives
        // "verify", while "--key=" gives "key=".
        texts.append(value.isNull() ? option.key() : option.key() + QLatin1Char('=') + value);
    }
    return texts;
}

} // namespace

// Options end at the first plain argument or at the first "--", which is itself dropped:
// "--convert -- --in out" leaves the option convert and the plain arguments "--in" and "out". A
// key ends at the first equals sign, so "--key=a=b" stores "a=b". One pair of quotes around a
// value is removed, and a single quote character stays because it can't be both the opening and
// the closing one.
TEST(CommandLine, SplitsOptionsFromPlainArguments)
{
    // clang-format off
    const sCommandLineCase cases[] = {
        {"ProgramAlone",            {},                                   {},                                 {},                        false},
        {"VerifyTwoFiles",          {"--verify", "a.mivoScene", "b"},     {"a.mivoScene", "b"},               {"verify"},                true},
        {"FirstPlainEndsOptions",   {"a.mivoScene", "--verify"},          {"a.mivoScene", "--verify"},        {},                        false},
        {"DoubleDashOnce",          {"--", "--verify", "--", "x"},        {"--verify", "--", "x"},            {},                        false},
        {"DoubleDashAfterOptions",  {"--convert", "--", "--in", "out"},   {"--in", "out"},                    {"convert"},               true},
        {"ValueKeepsLaterEquals",   {"--key=a=b"},                        {},                                 {"key=a=b"},               false},
        {"EmptyValue",              {"--key="},                           {},                                 {"key="},                  false},
        {"EmptyKey",                {"--=x"},                             {},                                 {"=x"},                    false},
        {"QuotedValue",             {"--k=\"v\""},                        {},                                 {"k=v"},                   false},
        {"LoneQuoteStays",          {"--k=\""},                           {},                                 {"k=\""},                  false},
        {"OneQuotePairRemoved",     {"--k=\"\"v\"\""},                    {},                                 {"k=\"v\""},               false},
        {"LaterValueWins",          {"--k=1", "--k=2"},                   {},                                 {"k=2"},                   false},
        {"UpperCaseIsNoBatch",      {"--VERIFY", "a"},                    {"a"},                              {"VERIFY"},                false},
        {"ExportJsIsBatch",         {"--export-js"},                      {},                                 {"export-js"},             true},
        {"ExportIsBatch",           {"--export", "a", "b"},               {"a", "b"},                         {"export"},                true},
        {"SingleDashIsPlain",       {"-verify"},                          {"-verify"},                        {},                        false},
        {"CrashDumpIsNoBatch",      {"--crashdump=/t/x.dmp"},             {},                                 {"crashdump=/t/x.dmp"},    false},
    };
    // clang-format on
    for (const sCommandLineCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The first argument is taken as the program path and appears in neither result, as the
        // ProgramAlone row shows.
        const CommandLine commandLine(QStringList{"/usr/bin/Mivo"} + row.arguments);
        EXPECT_EQ(commandLine.GetPlainArguments(), row.plain);
        EXPECT_EQ(OptionTexts(commandLine.GetOptions()), row.options);
        EXPECT_EQ(IsBatchMode(commandLine.GetOptions()), row.batch);
    }
}

// The difference lets a caller tell an option given without a value from one whose value was left
// blank.
TEST(CommandLine, KeyAloneStoresANullTextAndKeyWithEqualsAnEmptyOne)
{
    const CommandLine commandLine({"Mivo", "--alone", "--empty="});
    // A missing key would read as null too. That a lone key is really stored is shown by the
    // VerifyTwoFiles row of the table above.
    EXPECT_TRUE(commandLine.GetOptions().value("alone").toString().isNull());
    const QString empty = commandLine.GetOptions().value("empty").toString();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
}

// Two conditions have to hold: the options make a batch run, and export-js is among them in any
// case. "--EXPORT-JS" alone fails the first one, but with "--verify" beside it the run is a batch
// run and the upper-case key then counts. The key has to match as a whole, so
// "--export-js-filename" is not enough.
TEST(CommandLine, PlayerScriptExportIsABatchRunWithExportJsInAnyCase)
{
    const struct
    {
        const char* name;
        QStringList arguments;
        bool playerScript;
    } cases[] = {
        {"ExportJsAlone", {"--export-js"}, true},
        {"ExportJsWithOtherModes", {"--verify", "--EXPORT-JS", "a"}, true},
        {"UpperCaseAloneIsNoBatch", {"--EXPORT-JS"}, false},
        {"OtherMode", {"--verify", "a"}, false},
        {"ExportJsAsFile", {"--verify", "--export-js-filename=x.js", "a"}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsPlayerScriptExport(CommandLine(QStringList{"Mivo"} + row.arguments).GetOptions()),
                  row.playerScript);
    }
}
