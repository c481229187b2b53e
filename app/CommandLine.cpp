// SPDX-License-Identifier: MIT

#include "app/CommandLine.h"

#include "files/FileLocations.h"
#include "files/FileSystem.h"
#include "files/NativePath.h"
#include "about/FileVersion.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace korvane {

namespace {

// The options that QGuiApplication and QApplication take themselves.
const char *const QtValueOptions[] = {"platform",      "platformpluginpath",
                                      "platformtheme", "plugin",
                                      "qmljsdebugger", "qwindowgeometry",
                                      "geometry",      "qwindowicon",
                                      "icon",          "qwindowtitle",
                                      "title",         "session",
                                      "display",       "name",
                                      "style",         "stylesheet",
                                      "visual"};
// These take no value. The parser has to know which kind an option is, because the argument after
// a value option is consumed as its value.
const char *const QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Converts to the local encoding, which is what a terminal expects.
void Print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// A file's place as --help names it: only a place that would be written.
QString Place(const FilePath &path)
{
    if (path.empty())
        return QStringLiteral("(none: neither the program's own path nor a home folder is known)");
    // Asks whether the file could be written there, so the help text gives the reason in place of
    // a path that would fail.
    if (const std::error_code error = CheckPlace(path))
        return QStringLiteral("(none: %1 cannot be written: %2)")
            .arg(ShownPath(path), QString::fromLocal8Bit(error.message().c_str()));
    return ShownPath(path);
}

QString Usage(const ProgramIdentity &program, const FilePath &exePath)
{
    // The same choice that ApplicationWindows makes from the same two inputs, so the help names
    // the files that the running program uses.
    const FileLocations files = ChooseFileLocations(exePath, program);
    // All six values go into one arg call, which replaces the markers in a single pass; a path
    // that itself contains "%1" is therefore left as it is. The markers are numbered by argument,
    // not by their place in the text.
    return QStringLiteral("Usage: %4 [options]\n"
                          "%5 tries out zlib compression by hand: type a line of text and\n"
                          "compress it into a hex listing of its zlib stream, or paste a listing\n"
                          "and see the text it inflates to.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  --version      Show the version and exit.\n"
                          "  Qt's own options (-style, -platform, ...) are taken as well.\n"
                          "\n"
                          "Files (%1):\n"
                          "  settings  %2\n"
                          "  log       %3 (when \"Log to file\" is on)\n"
                          "%6")
        .arg(files.perUser ? QStringLiteral("in your own folders") : QStringLiteral("beside the executable"),
             Place(files.ini), Place(files.log), QString::fromStdString(program.command),
             QString::fromStdString(program.name), QString::fromStdString(CodeBesideNote()));
}

// The parser's message names an unknown option without its dashes; the
// user is told the option as typed ("--bogus", "-x").
QString ErrorAsTyped(const QCommandLineParser &parser, const QStringList &arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    // Other errors, such as a missing value, name no unknown option and keep the parser's own
    // wording.
    if (unknown.isEmpty())
        return parser.errorText();
    // The first argument is the program's name, not an option.
    for (const QString &argument : arguments.mid(1)) {
        // After a bare "--" the parser takes everything as plain words, so no unknown option can
        // follow it.
        if (argument == QLatin1String("--"))
            break;
        // Reduces the argument to the form the parser reports: "--bogus=3" becomes "bogus=3", then
        // "bogus". The message is cut from the untouched argument and so shows "--bogus".
        QString name = argument;
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        name = name.section(QLatin1Char('='), 0, 0);
        // The dash is checked too, since a plain word "bogus" may stand before the option
        // "--bogus". Only the first unknown option is reported.
        if (argument.startsWith(QLatin1Char('-')) && name == unknown.first())
            return QStringLiteral("Unknown option '%1'.").arg(argument.section(QLatin1Char('='), 0, 0));
    }
    return parser.errorText();
}

} // namespace

// Checks the arguments in order of precedence: a parse error gives status 2, then help and version
// give 0. Otherwise the empty result lets the program start.
std::optional<int> HandleCommandLine(int argc, char *argv[], const ProgramIdentity &program, const FilePath &exePath)
{
    const QStringList arguments = ProgramArguments(argc, argv);

    QCommandLineParser parser;
    // Without this mode "-style" would be read as the separate letters s, t, y, l and e, and Qt's
    // single-dash options would be refused.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // Declared only so that the parser accepts them; their values are not read here.
    for (const char *name : QtValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char *name : QtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    // parse reports failure through its result, whereas process would print a message and exit by
    // itself.
    if (!parser.parse(arguments)) {
        Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                          .arg(QString::fromStdString(program.command), ErrorAsTyped(parser, arguments)));
        return 2;
    }
    // Help is tested first, so it wins when both options are given.
    if (parser.isSet(help)) {
        Print(stdout, Usage(program, exePath));
        return 0;
    }
    if (parser.isSet(version)) {
        // A version that cannot be read is no failure: the line says so and the status is still 0.
        const QString number = GetFileVersionString(exePath);
        Print(stdout, QStringLiteral("%1 %2\n").arg(QString::fromStdString(program.command),
                                                    number.isEmpty() ? QStringLiteral("(unknown version)") : number));
        return 0;
    }
    return std::nullopt;
}

} // namespace korvane
