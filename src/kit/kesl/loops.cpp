// Combinational loops: an output whose = equation reads, through the
// feedback of other = equations alone, its own value. A registered output
// read in an equation is its present state, so a loop through a register
// is none.
#include <algorithm>
#include <map>
#include <set>

#include "base/text.h"
#include "kesl/elaborate.h"

namespace kesl {

namespace {

using base::upper;

// The strongly connected parts of a graph (Tarjan's algorithm, without
// recursion, so that a long chain cannot exhaust the stack).
std::vector<std::vector<size_t>> components(const std::vector<std::vector<size_t>>& next) {
    const size_t n = next.size(), unseen = SIZE_MAX;
    std::vector<size_t> index(n, unseen), low(n, 0), stack;
    std::vector<bool> on_stack(n, false);
    std::vector<std::vector<size_t>> parts;
    size_t counter = 0;
    for (size_t root = 0; root < n; ++root) {
        if (index[root] != unseen) continue;
        std::vector<std::pair<size_t, size_t>> walk = {{root, 0}};  // node, next edge
        index[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!walk.empty()) {
            auto& [v, edge] = walk.back();
            if (edge < next[v].size()) {
                const size_t w = next[v][edge++];
                if (index[w] == unseen) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    walk.emplace_back(w, 0);
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            const size_t done = v;
            walk.pop_back();
            if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
            if (low[done] != index[done]) continue;
            std::vector<size_t> part;
            size_t w = SIZE_MAX;
            while (w != done) {
                w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                part.push_back(w);
            }
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

// A shortest way from start back to start inside part (breadth first).
std::vector<size_t> cycle(size_t start, const std::vector<std::vector<size_t>>& next,
                          const std::set<size_t>& part) {
    std::map<size_t, size_t> from;
    std::vector<size_t> queue = {start};
    for (size_t i = 0; i < queue.size(); ++i) {
        for (size_t w : next[queue[i]]) {
            if (!part.count(w)) continue;
            if (w == start) {
                std::vector<size_t> path = {start};
                for (size_t v = queue[i]; v != start; v = from[v]) path.push_back(v);
                path.push_back(start);
                std::reverse(path.begin() + 1, path.end() - 1);
                return path;
            }
            if (from.emplace(w, queue[i]).second) queue.push_back(w);
        }
    }
    return {};
}

}  // namespace

void NameReader::add(const Expr& root) {
    stack_.assign(1, &root);
    while (!stack_.empty()) {
        const Expr* e = stack_.back();
        stack_.pop_back();
        if (e->op == Expr::Op::Name) {
            if (seen_.insert(e->name).second) out_.insert(upper(e->name));
            continue;
        }
        for (auto a = e->args.rbegin(); a != e->args.rend(); ++a) stack_.push_back(&*a);
    }
}

void warn_loops(const Design& design, Scope& scope) {
    // The = equations, one a name (a second one is the fitter's error).
    std::vector<const Equation*> eqs;
    std::map<std::string, size_t> by_name;
    for (const Equation& e : design.equations)
        if (e.kind == EqKind::Comb && by_name.emplace(upper(e.name), eqs.size()).second) eqs.push_back(&e);
    std::vector<std::vector<size_t>> next(eqs.size());
    for (size_t i = 0; i < eqs.size(); ++i) {
        std::set<std::string> read;
        NameReader(read).add(eqs[i]->expr);
        for (const std::string& r : read)
            if (const auto it = by_name.find(r); it != by_name.end()) next[i].push_back(it->second);
    }
    for (const std::vector<size_t>& part : components(next)) {
        const size_t start = *std::min_element(part.begin(), part.end());
        const std::set<size_t> members(part.begin(), part.end());
        const std::vector<size_t> path = cycle(start, next, members);
        if (path.empty()) continue;  // one equation that does not read itself
        std::string text;
        for (size_t v : path) text += (text.empty() ? "" : " -> ") + eqs[v]->name;
        scope.warning(eqs[start]->line, eqs[start]->column, "combinational loop: " + text);
    }
}

}  // namespace kesl
