/*
 * Stores and reloads a matrix by walking its entries in the same nested loops, so each value
 * returns to the place it was written from.
 */
#include "persistence/GeometryData.h"

#include "bqge/Matrix3d.h"
#include "pke/Stream.h"

void PKeSaveData(const BqGeMatrix3d& matrix, PKeStream& stream) {
    for (const auto& row : matrix.entry)
        for (double v : row)
            stream.Write(v);
}

void PKeLoadData(BqGeMatrix3d& matrix, PKeStream& stream) {
    for (auto& row : matrix.entry)
        for (double& v : row)
            stream.Read(v);
}

void PKeCloneData(const BqGeMatrix3d& source, BqGeMatrix3d& clone) { clone = source; }
