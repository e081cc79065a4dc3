/*
 * Connects the command processor to the main view and to the server that feeds it. A request line
 * goes from the server to the manager, which can call back through the host and selection
 * interfaces implemented here, and those calls end at the view. The manager exists from
 * construction, so a project can be set before the server is started.
 */
#include "app/conversation_link.h"

#include <memory>

#include "app/vantl_ui.h"
#include "app/xq_view.h"
#include "conversation/dde_manager.h"
#include "features/feature.h"
#include "features/object_point.h"
#include "platform/views/v_ord_collect.h"
#include "platform/conversation/v_dde_server.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/gui/v_busy_pump.h"
#include "platform/views/gui/v_notifier.h"

ConversationLink::ConversationLink(XqView* view)
    : view(view), manager(std::make_unique<DDEManager>(this)) {}

// Defined here because the unique_ptr members need the complete types that the header only forward
// declares.
ConversationLink::~ConversationLink() = default;

bool ConversationLink::Start() {
    // A second call creates no new server, so a failed start is reported again, not retried.
    if (server) return server->isRunning();
    server = std::make_unique<VDdeServer>(
        [this](const std::string& line) {
            DdeReply reply = manager->Execute(line);
            return VDdeServer::Reply{reply.accepted, reply.item, reply.data};
        },
        [this] { return !IsBusy(); });
    return server->start();
}

void ConversationLink::SetProject(Project* project) {
    manager->SetProject(project);
}

void ConversationLink::ClearProject() {
    manager->ClearProject();
}

namespace {

template <class T>
std::vector<T*> Members(VOrdCollect* owned) {
    // Takes ownership of the list and frees it on return; the returned pointers still refer to the
    // view's own objects.
    std::unique_ptr<VOrdCollect> list(owned);
    std::vector<T*> out;
    for (VObject* member : *list) out.push_back(static_cast<T*>(member));
    return out;
}

}  // namespace

std::vector<ObjectPoint*> ConversationLink::GetSelectedPoints() {
    return Members<ObjectPoint>(view->GetSelectedPoints());
}

std::vector<Feature*> ConversationLink::GetAllSelectedFeatures() {
    return Members<Feature>(view->GetAllSelectedFeatures());
}

bool ConversationLink::IsBusy() const {
    VNotifier* notifier = VNotifier::instance();
    return notifier->isBusy() || notifier->inModal() || VBusyPump::isPumping() ||
           (view->GetUIManager() && view->GetUIManager()->GetModalState());
}

bool ConversationLink::IsProjectModified() const {
    return view->IsModified() != 0;
}

// Success is judged by whether a project is open afterwards, so an exception while opening needs
// no result of its own.
bool ConversationLink::OpenProjectFile(const std::string& path) {
    try {
        view->CloseProject();
        view->ForgetProjectFile();
        view->OpenProject(path.c_str(), 0);
    } catch (const CException&) {
    }
    view->UpdateUI();
    return view->GetProject() != nullptr;
}

bool ConversationLink::SaveProjectFile(const std::string& path) {
    try {
        const bool saved = view->SaveProject(path.c_str(), 0) != 0;
        view->UpdateUI();
        return saved;
    } catch (const CException&) {
        return false;
    }
}
