// For the [[nodiscard]] check: the document model is left out of the search.
#pragma once

bool RemoveChild(int node);
