// Name completion of the object box: its handler methods and the ranking of
// candidates the completion window applies (usable with no window).
#pragma once

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_types.h>

#include <vector>

// Registers the object box's completion methods.
void newobj_completion_register(kiv_class *c);

// The completion window's ranking, usable with no window (the window in
// the patcher view derives from it, so its name reads as the window's).
class AutoCompletionRanking {
public:
    // Reorders names in place: the best pick first (see the ranking rules in
    // the source), then the used ones, then the rest that begin with the
    // typed word, then all others. history: name -> use counter, or null.
    KIV_EXPORT static void rankCandidates(const char *typed, kiv_symbol **names, kiv_atom_long count,
                                          kiv_hashtab *history);
    // Reads "winners.json" from the "interfaces" folder once; until it is
    // found every window tries again.
    KIV_EXPORT static void loadWinners();
    // Reads the winners from "winners.json" in that folder, replacing the
    // table (nothing when the file is missing or unreadable).
    KIV_EXPORT static void loadWinnersFrom(short path);
    KIV_EXPORT static bool isWinner(kiv_symbol *name);
};
