#pragma once

class BqGeMatrix3d;
class PKeStream;

/// Stored form of geometry values: a matrix is its 16 entries, row by row, as doubles.
void PKeSaveData(const BqGeMatrix3d& matrix, PKeStream& stream);
void PKeLoadData(BqGeMatrix3d& matrix, PKeStream& stream);
void PKeCloneData(const BqGeMatrix3d& source, BqGeMatrix3d& clone);
