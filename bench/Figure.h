#pragma once

// Figures: named ratios of benchmark times measured in one run, each with the limit it must not pass.
// A bench file registers its benchmarks with Google Benchmark and its figures here:
//
//     static const TndFigure kFigure("stream.load.linear", 20.0,
//                                    [](const TndTimes& t) { return t.At("Load/100000") / t.At("Load/10000"); });
//
// `./dev bench` prints one line a figure: "name value limit ok|short".

#include <functional>
#include <map>
#include <string>
#include <vector>

/// Mean time per iteration of each benchmark that ran, by its full name ("Save/10000").
class TndTimes {
public:
    void Set(const std::string& name, double seconds) { m_seconds[name] = seconds; }
    /// Seconds per iteration; 0 when the benchmark did not run (the figure then reads as short).
    double At(const std::string& name) const {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second;
    }
    const std::map<std::string, double>& All() const { return m_seconds; }

private:
    std::map<std::string, double> m_seconds;
};

class TndFigure {
public:
    /// `value` must stay at or below `limit`.
    TndFigure(std::string name, double limit, std::function<double(const TndTimes&)> value);

    const std::string& Name() const { return m_name; }
    double Limit() const { return m_limit; }
    double Value(const TndTimes& times) const { return m_value(times); }

    static const std::vector<const TndFigure*>& All();

private:
    std::string m_name;
    double m_limit = 0;
    std::function<double(const TndTimes&)> m_value;
};

/// Prepares the process as the host would before the first figure runs.
void TndPrepareHost();
