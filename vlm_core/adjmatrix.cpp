// The class adjacency table: its text and the object that carries it.
#include "adjmatrix.h"

#include <cwchar>

#include "class.h"
#include "landscape.h"
#include "table_classdescriptors.h"
#include "textconv.h"

namespace vlm {

// Keeps the run number and the finished table text; get_ID answers the run number.
CAdjMatrix::CAdjMatrix(int32_t run, const std::wstring& text) : m_Run(run), m_Text(text) {}

// The copy is built from c_str(), so the returned text ends at the first null character if the
// stored text holds one.
std::wstring CAdjMatrix::get_Text() const { return std::wstring(m_Text.c_str()); }

std::shared_ptr<IAdjMatrix> CreateAdjMatrix(int32_t run, const std::wstring& text) {
    return std::make_shared<CAdjMatrix>(run, text);
}

// Builds a square table over the foreground classes. Rows and columns follow the order of
// m_Classes, and a last column holds background adjacency. The heading line is the layer name, a
// newline, "Class ID / ID", one ", id" per class, then ", background". For classes with IDs 3 and
// 7, the heading reads "name \nClass ID / ID, 3, 7, background", and each row starts with ", 3" or
// ", 7".
std::shared_ptr<IAdjMatrix> CLandscape::BuildAdjacencyText(const std::wstring& layer_name, int32_t run) const {
    // The foreground classes, in registration order (also those met only in
    // the border around the landscape).
    std::vector<const CClass*> listed;
    for (const auto& c : m_Classes) {
        if (c->m_ClassDescriptor && !c->m_ClassDescriptor->is_Background()) listed.push_back(c.get());
    }
    // Without foreground classes the text is empty, not even a heading.
    if (listed.empty()) return CreateAdjMatrix(run, std::wstring());

    std::wstring heading = wfmt(L"%s \nClass ID / ID", layer_name);
    std::wstring rows;
    for (const CClass* r : listed) {
        const std::wstring id = wfmt(L", %d", r->m_ClassDescriptor->get_ID());
        heading += id;
        rows += id;
        const CClassDATA& d = r->m_Data;
        for (const CClass* c : listed) {
            if (c->m_ClassIDX == r->m_ClassIDX) {
                // The diagonal cell holds the class's like adjacencies, inner plus outer, with no
                // decimals.
                rows += wfmt(L", %6.0f", d.m_sumIntLikeAdj + d.m_sumExtLikeAdj);
            } else {
                int32_t count = 0;
                // A column class whose m_ClassIDX lies outside the row's adjacency vector is
                // written as 0.
                if (c->m_ClassIDX >= 0 && static_cast<size_t>(c->m_ClassIDX) < d.m_Adjacency.size()) {
                    const AdjacencyCount& a = d.m_Adjacency[static_cast<size_t>(c->m_ClassIDX)];
                    count = a.inside + a.outside;
                }
                rows += wfmt(L", %d", count);
            }
        }
        rows += wfmt(L", %6.0f", d.m_sumIntBackAdj + d.m_sumExtBackAdj);
        rows += L"\n";
    }
    heading += L", background";
    return CreateAdjMatrix(run, heading + L"\n" + rows);
}

}  // namespace vlm
