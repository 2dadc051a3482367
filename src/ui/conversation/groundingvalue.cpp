/*
 * Checks the index before at(), which must not be given one out of range.
 */
#include "groundingvalue.h"

CitationValue GroundingValue::citation(int index) const
{
    if (index < 0 || index >= citationCount())
        return {};
    return {grounding.citations.at(index)};
}
