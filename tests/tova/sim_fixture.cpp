/*
 * Builds a small tova::Model from text rows, giving each listed signal a true and a complement
 * column.
 */
#include "sim_fixture.h"

namespace tt {

tova::Model model(int pins, int clock_pin, const std::vector<int>& pair_signals,
                  const std::vector<std::string>& rows, const std::vector<tova::Cell>& cells) {
    tova::Model m;
    m.device = std::string(1, 'T');
    m.pins = pins;
    m.clock_pin = clock_pin;
    for (int s : pair_signals) {
        m.columns.push_back({s, false});
        m.columns.push_back({s, true});
    }
    for (const std::string& r : rows) {
        uint64_t mask = 0;
        // Character c sets bit c, so "X-X" gives 5; a row can hold at most 64 columns.
        for (size_t c = 0; c < r.size(); ++c)
            if (r[c] == 'X') mask |= uint64_t{1} << c;
        m.rows.push_back(mask);
    }
    m.cells = cells;
    return m;
}

}  // namespace tt
