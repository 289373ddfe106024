// scenefixture.h - an image view test whose window holds an object world
// and the image's layer table while a test builds a scene of objects in
// it; both are freed after the test.
#pragma once
#include "common/objfixture.h"
#include "common/viewfixture.h"
#include "objects/render/objdisp.h"
#include "objects/model/objrec.h"
#include "objects/model/layertable.h"

namespace {

class SceneViewTest : public ImageViewTest {
protected:
    ObjWorld *world = nullptr;

    // The open window's object world (made when it has none), drawn filled
    // and mapped to the view, and the layer table; 1 when the table was made.
    int SceneWorld()
    {
        if (!vi->vi_objWorld)
            vi->vi_objWorld = ObjWorldNew(0);
        world = vi->vi_objWorld;
        world->ow_outlineView = 0;
        ObjWorldSyncView(vi);
        return LayerTablesCreate(vi, 1);
    }
    // Frees the world and the layer table SceneWorld set up.
    void SceneWorldFree()
    {
        if (vi && world) {
            ObjWorldFree(world);
            vi->vi_objWorld = nullptr;
            LayerTablesCreate(vi, 0);
        }
        world = nullptr;
    }
    void TearDown() override
    {
        SceneWorldFree();
        ImageViewTest::TearDown();
    }
};

}  // namespace
