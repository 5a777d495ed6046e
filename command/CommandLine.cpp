/*
 * Turns the command line's arguments into one ParsedCommandLine: a request to package or upload, a
 * help or version text, or a usage error with the synopsis attached. Parsing has no side effects;
 * it neither prints nor exits, and leaves that to the caller. Checks run from general to specific:
 * syntax, repeated options, help and version, the number of actions, then the rules of the chosen
 * action. The first one that fails decides the message.
 */
#include "command/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>

namespace {

const QString packageAction = QStringLiteral("package");
const QString uploadAction = QStringLiteral("upload");

// Shown in the help as well as below every usage error, so a change to the options has to be made
// here too.
const QString synopsis = QStringLiteral(
    "Usage:\n"
    "  starlingcraft-release package --product <Starlingcraft.exe> --project <KORPA.pro>\n"
    "                        [--staging DIR] [--qt DIR] [--qtifw DIR]\n"
    "                        [--no-online] [--no-offline] [--upload [--allow-older] [--verify]]\n"
    "                        [--report FILE] [--no-progress] [--empty-staging]\n"
    "  starlingcraft-release upload [--staging DIR] [--allow-older] [--verify] [--report FILE] [--no-progress]\n"
    "  starlingcraft-release --help | --version\n");

// The option definitions, kept as named objects so that the same object registers an option and
// later looks it up; no option name is typed twice. Where an option has several names, the long
// one comes last, because messages print the last name after "--".
struct Options
{
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Shows the version.")};
    QCommandLineOption product{QStringLiteral("product"), QStringLiteral("The built Starlingcraft.exe."),
                               QStringLiteral("path")};
    QCommandLineOption project{QStringLiteral("project"),
                               QStringLiteral("KORPA.pro; its folder is the source tree."), QStringLiteral("path")};
    QCommandLineOption staging{QStringLiteral("staging"),
                               QStringLiteral("The staging folder (default: folder/package of settings.ini)."),
                               QStringLiteral("dir")};
    QCommandLineOption qt{QStringLiteral("qt"),
                          QStringLiteral("The Qt bin folder with windeployqt.exe (default: env/qt)."),
                          QStringLiteral("dir")};
    QCommandLineOption qtifw{QStringLiteral("qtifw"),
                             QStringLiteral("The installer framework's bin folder (default: env/qtifw)."),
                             QStringLiteral("dir")};
    QCommandLineOption noOnline{QStringLiteral("no-online"),
                                QStringLiteral("No repository and no online installer.")};
    QCommandLineOption noOffline{QStringLiteral("no-offline"), QStringLiteral("No offline installer.")};
    QCommandLineOption upload{QStringLiteral("upload"),
                              QStringLiteral("Upload the output after a run that completed.")};
    QCommandLineOption allowOlder{QStringLiteral("allow-older"),
                                  QStringLiteral("Upload even a release older than the one on the share.")};
    QCommandLineOption verify{QStringLiteral("verify"),
                              QStringLiteral("Read every archive on the share in full; write again any that differs.")};
    QCommandLineOption report{QStringLiteral("report"),
                              QStringLiteral("Write the release record (JSON) to this file, whatever the ending, "
                                             "with what became of the upload."),
                              QStringLiteral("file")};
    QCommandLineOption emptyStaging{
        QStringLiteral("empty-staging"),
        QStringLiteral("Empty the staging folder even when it holds files that no run left there.")};
    QCommandLineOption noProgress{QStringLiteral("no-progress"),
                                  QStringLiteral("No progress line on standard error, also on a terminal.")};
};

QString helpText(QCommandLineParser &parser)
{
    // The parser's text opens with its own one-line usage; section() from index 1 drops that line,
    // and the synopsis takes its place.
    return synopsis + parser.helpText().section(QLatin1Char('\n'), 1);
}

ParsedCommandLine usageError(const QString &message)
{
    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::UsageError;
    parsed.text = message + QLatin1Char('\n') + synopsis;
    return parsed;
}

// The option given more than once, if any: a pipeline that passes one
// twice has two values in mind, and taking either would be a guess.
std::optional<QString> repeatedOption(const QCommandLineParser &parser, const QList<QCommandLineOption> &options)
{
    // The parser lists a name once for each time it was given, in the form it was given. Counting
    // over all names of an option therefore catches "-h --help" as a repeat, reported as "help".
    const QStringList given = parser.optionNames();
    for (const QCommandLineOption &option : options) {
        const QStringList names = option.names();
        const auto count = std::count_if(given.cbegin(), given.cend(),
                                         [&names](const QString &name) { return names.contains(name); });
        if (count > 1)
            return names.constLast();
    }
    return std::nullopt;
}

ParsedCommandLine textOnly(ParsedCommandLine::Kind kind, const QString &text)
{
    ParsedCommandLine parsed;
    parsed.kind = kind;
    parsed.text = text;
    return parsed;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    const Options options;
    QCommandLineParser parser;
    // Makes "-staging DIR" mean the same as "--staging DIR", where the default mode would read it
    // as a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Feeds both the parser and the check for repeats. A new option has to be added here, or the
    // parser rejects it as unknown; one that makes sense only for packaging also belongs in the
    // list in the upload branch below.
    const QList<QCommandLineOption> every{options.help,       options.version,    options.product, options.project,
                                          options.staging,    options.qt,         options.qtifw,   options.noOnline,
                                          options.noOffline,  options.upload,     options.allowOlder,
                                          options.verify,     options.report,     options.noProgress,
                                          options.emptyStaging};
    parser.addOptions(every);
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("package or upload"));

    // The parser wants the program's name in front, as argv has it.
    if (!parser.parse(QStringList{QStringLiteral("starlingcraft-release")} + arguments))
        return usageError(parser.errorText());
    // Comes before help and version, so even "--help --help" is a usage error.
    if (const std::optional<QString> repeated = repeatedOption(parser, every))
        return usageError(QStringLiteral("--%1 given more than once").arg(*repeated));
    // Help and version are answered before the action is looked at, since they need none. With
    // both given, help wins.
    if (parser.isSet(options.help))
        return textOnly(ParsedCommandLine::Kind::Help, helpText(parser));
    if (parser.isSet(options.version)) {
        return textOnly(ParsedCommandLine::Kind::Version,
                        QStringLiteral("starlingcraft-release %1\n").arg(QCoreApplication::applicationVersion()));
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError(positional.isEmpty() ? QStringLiteral("No action given.")
                                               : QStringLiteral("One action only, not: %1").arg(positional.join(QLatin1Char(' '))));

    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::Request;
    CommandRequest &request = parsed.request;
    const QString action = positional.first();
    // Keeps "left out" apart from "given but empty": without --staging the result is nullopt,
    // while "--staging=" yields an empty string.
    const auto optional = [&](const QCommandLineOption &option) -> std::optional<QString> {
        if (!parser.isSet(option))
            return std::nullopt;
        return parser.value(option);
    };
    // The fields from here to verify are shared by both actions, so they are filled in before the
    // action is examined.
    request.stagingFolder = optional(options.staging);
    request.showProgress = !parser.isSet(options.noProgress);
    request.reportFile = optional(options.report);
    // "--report=" counts as given, yet names no file to write to.
    if (request.reportFile && request.reportFile->isEmpty())
        return usageError(QStringLiteral("--report needs a file name"));
    request.allowOlder = parser.isSet(options.allowOlder);
    request.verify = parser.isSet(options.verify);

    if (action == uploadAction) {
        // An option that only packaging understands is refused rather than ignored. The search
        // follows this list and not the command line, so "upload --qt a --product b" complains
        // about --product.
        for (const QCommandLineOption *packageOnly : {&options.product, &options.project, &options.qt, &options.qtifw,
                                                      &options.noOnline, &options.noOffline, &options.upload,
                                                      &options.emptyStaging}) {
            if (parser.isSet(*packageOnly))
                return usageError(QStringLiteral("upload takes --staging, --allow-older, --verify, --report and --no-progress only, not --%1")
                                      .arg(packageOnly->names().constLast()));
        }
        request.action = CommandRequest::Action::Upload;
        // The request's packaging fields keep their defaults here; only the shared ones and the
        // action have been set.
        return parsed;
    }
    // The comparison is exact, so "Package" with a capital letter is an unknown action.
    if (action != packageAction)
        return usageError(QStringLiteral("Unknown action: %1").arg(action));

    request.action = CommandRequest::Action::Package;
    // Left out, they are the window's empty fields: the run itself asks for
    // them, in its own words, and stops early.
    request.productExecutable = parser.value(options.product);
    request.projectFile = parser.value(options.project);
    request.qtBinFolder = optional(options.qt);
    request.qtifwBinFolder = optional(options.qtifw);
    // The flags are negative and the fields positive: with neither flag given, both kinds of
    // installer are requested.
    request.online = !parser.isSet(options.noOnline);
    request.offline = !parser.isSet(options.noOffline);
    // Nothing would be made, and the output left behind would be an empty
    // release for an upload to publish.
    if (!request.online && !request.offline)
        return usageError(QStringLiteral("--no-online and --no-offline together leave nothing to package"));
    request.uploadAfterPackaging = parser.isSet(options.upload);
    request.emptyStaging = parser.isSet(options.emptyStaging);
    // Applies to packaging alone, as the upload action has already returned. "package --verify" is
    // refused, "package --upload --verify" passes.
    if ((request.allowOlder || request.verify) && !request.uploadAfterPackaging)
        return usageError(QStringLiteral("--allow-older and --verify go with --upload"));
    return parsed;
}
