#pragma once

#include "examples/HostNodes.h"
#include "pke/Database.h"
#include "pke/Notifier.h"
#include "pke/Observer.h"
#include "scene/nodes/SceneNodeEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/// Registers the meta types once and gives each test a document to build in.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExRegisterMetaTypes();
        doc = std::make_unique<PKeDatabase>(L"scene-test-doc");
    }
    PKeSegment* seg() { return doc->GetSegment(); }
    ExRootNode* Group() { return ExMake<ExRootNode>(seg()); }
    ExBoxNode* Box(double lo = 0, double hi = 1) {
        return ExMake<ExBoxNode>(seg(), BqGePoint3d(lo, lo, lo), BqGePoint3d(hi, hi, hi));
    }
    std::unique_ptr<PKeDatabase> doc;
};

/// Records the events of one subject: the code and the child an update event names when it is served.
class EventLog : public PKeObjectObserver {
public:
    struct Entry {
        std::uint32_t code;
        PKeRef<TNxSceneNode> child;
    };
    EventLog(PKeIDed* subject, PKeNotifier::ETiming timing) {
        PKeNotifier::NotifyOnEventTo(subject, PKeEventSet::Of({0, 1, 2, 5, 6, 7, 8, 9}), this, timing);
    }
    bool OnEvent(const PKeEvent* event) override {
        const auto* update = dynamic_cast<const TNxSceneNodeUpdateEvent*>(event);
        entries.push_back({event->Event(), update ? update->GetObservedSceneNode() : PKeRef<TNxSceneNode>()});
        return true;
    }
    std::vector<std::uint32_t> Codes() const {
        std::vector<std::uint32_t> codes;
        for (const auto& e : entries)
            codes.push_back(e.code);
        return codes;
    }
    std::vector<Entry> entries;
};
