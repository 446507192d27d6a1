// A tile's triangle tree: right triangles split at the midpoint of their
// long edge, packed into the tile's blocks. The walks decode the nodes on
// the fly into a stack of records and either emit a mesh refined to the
// camera or find the height, water depth and normal at one point.
#pragma once

#include "source/base/types.h"

struct DamTile;
struct DamTree;
struct DamBlockEntry;

constexpr int DAM_STACK_DEPTH = 25;

struct DamNode {
  U32 path;
  DamNode* parent;
  DamTree* tree;
  S32 gridStep;
  S32 midZ;
  S32 error;
  S32 ax, ay, bx, by, cx, cy;
  S32 az, bz, cz;
  S32 midSec, aSec, bSec, cSec;
  U16 aN, bN, cN, midN;
  S32 midX, midY;
  S32 radius;
  const U8* child[2];
  S32 childOff[2];
  S32 childBlock[2];
  S32 level;
  U8 flags;
  S32 block;
  const U8* data;  // the bytes of its block
};

// The corners of one tree as the tile hands them over.
struct DamTreeCorner {
  S32 x, y, z, sec;
  U16 normal;
};

struct DamTree {
  DamTile* tile;
  S32 rootBlock;
  S32 blockCount;
  S32 levels;
  DamTreeCorner apex, left, right;
  DamNode stack[DAM_STACK_DEPTH];
  bool refined;
  U8* data;
  S32 dataSize;
  bool dataOwned;
  U8* stage[256];
  S32 stageSize[256];
};

// A vertex as the trees emit it: grid x and y times 8, height in 1/8 unit.
struct DamVertex {
  S32 x, y, z;
};

// The refinement's inputs and outputs. The camera position is relative to
// the tile, in 1/8 unit; mode is the camera's screen error (0 refines to the
// stored leaves, below 0 culls only).
struct DamRefine {
  S32 camX, camY, camZ;
  S32 mode;
  S64 errorScale;
  DamVertex* vertices;
  U16* normals;  // or null
  S32* values;   // secondaries, or null
  // Indexed output (or null): the index list and its capacity.
  U16* indices;
  S32 indexCapacity;
  S32 indexCount;
  S32 vertexCount;  // vertices written so far by the indexed walk
};

// A face found under a point: corners {x * 8, y * 8, height} and secondaries.
struct DamFace {
  DamVertex corner[3];
  S32 sec[3];
};

void DamNode_DamNode(DamNode* node);
void DamTree_DamTree(DamTree* tree, DamTile* tile, S32 rootBlock);
void DamTree_InitDamTree(DamTree* tree);
// Vertices written (multiples of 3): one triangle per three vertices.
S32 DamTree_RefineTreeScreen(DamTree* tree, DamRefine* r, S32 budget);
// Indexed: new vertices written; r->indexCount grows by 3 per triangle.
S32 DamTree_RefineTreeScreenIdx(DamTree* tree, DamRefine* r, S32 budget);
// TRUE when (x, y) (grid x 8) lies in the root triangle and a value was
// found: height and water depth in 1/8 unit, the normal and the face when
// asked for.
BOOLEAN DamTree_GetMeshValue(DamTree* tree, S32 x, S32 y, S32* height, S32* depth, float* normal, DamFace* face);
BOOLEAN DamTree_Contains(const DamTree* tree, S32 x, S32 y);
S32 DamTree_GetTreeMesh(DamTree* tree, S32 west, S32 south, S32 east, S32 north, S32 budget);
BOOLEAN DamTree_ReserveTreeData(DamTree* tree, S32 size, bool shrink);
BOOLEAN DamTree_ReserveStageData(DamTree* tree, S32 stage, S32 size);
void DamTree_ReleaseStage(DamTree* tree, S32 stage);
void DamTree_ReleaseDamTree(DamTree* tree);
void DamTree_Destructor(DamTree* tree);

// Nodes the walks refused (records outside their block, bad block numbers,
// a walk deeper than the stack), for the traces and the tests.
U32 DamTree_BadNodes(void);
