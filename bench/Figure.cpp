/*
 * Keeps the process-wide list of figures. Each constructor adds its object by address, so a figure
 * must stay alive and in place until the list has been read, which the static figures of the bench
 * files do.
 */
#include "Figure.h"

namespace {
std::vector<const TndFigure*>& Registry() {
    // Local to the function, so that it is made at the first registration, whatever order the
    // static objects of the files are initialised in.
    static std::vector<const TndFigure*> figures;
    return figures;
}
} // namespace

TndFigure::TndFigure(std::string name, double limit, std::function<double(const TndTimes&)> value)
    : m_name(std::move(name)), m_limit(limit), m_value(std::move(value)) {
    Registry().push_back(this);
}

const std::vector<const TndFigure*>& TndFigure::All() { return Registry(); }
