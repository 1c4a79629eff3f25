// goals.cpp - the registered goals and their lines.
#include "bench/goals.h"

#include <cstdio>
#include <vector>

namespace bench {
namespace {

std::vector<Goal>& Goals() {
    // Built on the first call, so goals can register from other files' static initialisers,
    // whichever runs first.
    static std::vector<Goal> goals;
    return goals;
}

}  // namespace

bool AddGoal(Goal goal) {
    Goals().push_back(std::move(goal));
    return true;
}

bool AddRatioGoal(const std::string& name, const std::string& target, const std::string& baseline,
                  const std::string& ours) {
    // The names are captured by value because the lambda runs long after these reference
    // parameters are gone.
    return AddGoal({name, target,
                    [=](const Measurements& m) -> std::optional<double> {
                        const auto b = m.find(baseline), o = m.find(ours);
                        if (b == m.end() || o == m.end() || o->second.realTimeNs <= 0) return std::nullopt;
                        // A baseline of 2.0 ms against our 1.6 ms gives 1.25; above 1 means ours
                        // is faster.
                        return b->second.realTimeNs / o->second.realTimeNs;
                    },
                    nullptr});
}

void PrintGoals(const Measurements& measurements) {
    std::printf("\n");
    for (const Goal& goal : Goals()) {
        const std::optional<double> figure = goal.figure(measurements);
        // Ratio goals pass a null note, and calling an empty std::function would throw.
        const std::string note = goal.note ? goal.note(measurements) : std::string();
        if (figure) {
            std::printf("%s: %.2f (goal %s)%s%s\n", goal.name.c_str(), *figure, goal.target.c_str(),
                        note.empty() ? "" : ", ", note.c_str());
        } else {
            // Here a missing measurement still gets its line, without the note.
            std::printf("%s: not measured (goal %s)\n", goal.name.c_str(), goal.target.c_str());
        }
    }
}

}  // namespace bench
