/*
 * Holds the byte totals that the block pools share, made at first use.
 */
#include "pke/BlockPool.h"

PKeBlockPoolBytes& PKeBlockPoolTotals() {
    static PKeBlockPoolBytes totals;
    return totals;
}
