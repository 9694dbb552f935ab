// Files a player may hand the game: a large help file, a large damaged table.
#include "phases.h"
#include "processes.h"

#include <string>

FileFigures fileFigures(const QString &folder) {
    const Samples s = runProbes({{QStringLiteral("files"), QString::number(FileRuns)}}, folder);
    FileFigures f;
    f.measured = true;
    const Values help = samplesOf(s, "files.help"), painted = samplesOf(s, "files.help_painted");
    const Values damaged = samplesOf(s, "files.hyo_damaged"),
                 shipped = samplesOf(s, "files.hyo_shipped");
    // A run counts only when both of its series have it: with 9 opened and 10 painted samples the
    // count is 9, so either series falling short leaves the figure incomplete.
    f.helpRuns = Count::of(std::min(help.size(), painted.size()), FileRuns);
    f.hyoRuns = Count::of(std::min(damaged.size(), shipped.size()), FileRuns);
    f.help = median(help);
    f.helpPainted = median(painted);
    f.hyoDamaged = median(damaged);
    f.hyoShipped = median(shipped);
    for (int kib : {1, 1024, 4096}) {
        // The size becomes part of the sample names: 1024 reads "files.help_1024k" and
        // "files.plain_1024k".
        const std::string size = std::to_string(kib) + "k";
        const Values game = samplesOf(s, ("files.help_" + size).c_str()),
                     plain = samplesOf(s, ("files.plain_" + size).c_str());
        // The ratio divides the two medians rather than pairing runs, and against() makes the
        // count complete only when both series are.
        HelpFigures h{kib, median(game), median(plain), median(game) / median(plain),
                      Count::of(game.size(), FileRuns).against(Count::of(plain.size(), FileRuns))};
        f.helpSizes.push_back(h);
    }
    return f;
}
