/*
 * Collects messages from the listeners into a batch, then processes each batch in order: filter
 * and build the events, store them in the log files, settle them, then send each to the monitor
 * and the listeners, followed by any events raised while handling them. One settings snapshot
 * serves a whole batch. The filters are compiled again only when the snapshot changes.
 */
#include "engine/intake_pipeline.h"

#include "engine/monitor_text.h"
#include "engine/receiver.h"

namespace corvane {

namespace {
constexpr size_t kBatchMessages = 256;
// Raised events may raise more (a threshold that counts alerts); a chain
// longer than a few rounds is cut.
constexpr int kRaisedRounds = 4;
}  // namespace

IntakePipeline::IntakePipeline(const EngineContext& context, IMonitorSink& monitor)
    : context_(context),
      monitor_(monitor),
      batch_(kBatchMessages),
      names_(context.resolver ? context.resolver : HostNameCache::ResolveAddress),
      accepted_(kBatchMessages) {}

void IntakePipeline::Take(std::string_view bytes, const IpAddress& from, std::time_t received) {
    ++taken_;
    ++total_;
    // A full batch is processed first. The second Add then succeeds because the cleared batch is
    // empty and takes any size.
    if (batch_.Add(bytes, from, received)) return;
    Process();
    batch_.Add(bytes, from, received);
}

void IntakePipeline::Process() {
    // With no messages, lines still waiting are flushed and settled, as Finish needs.
    if (batch_.empty()) {
        Store();
        Settle();
        return;
    }
    const SettingsSnapshot settings = RecompileSettings();
    const size_t count = Build(*settings);
    built_ += batch_.size();
    Store();
    Settle();
    // The batch is cleared only after Build and Store have used its messages.
    batch_.Clear();
    // Events reach the monitor and the listeners only after Store has tried to write them to the
    // log files.
    FanOut(count, *settings);
    DeliverRaised(*settings);
}

void IntakePipeline::DeliverRaised(const CCorvaneDoc& settings) {
    if (!context_.raised) return;
    // At most kRaisedRounds rounds are handled. Whatever is still raised after that is taken and
    // only counted in the journal.
    for (int round = 0; round < kRaisedRounds && !context_.raised->empty(); ++round) {
        const std::vector<RaisedEvents::Item> items = context_.raised->Take();
        for (const auto& item : items) log_.Add(item.time, item.event.record);
        for (const auto& item : items) {
            monitor_.Send(FormatMonitorMessage(MonitorKind::Add, item.event.record));
        }
        Store();
        for (const auto& item : items) {
            for (IEventListener* listener : context_.listeners) {
                listener->OnEventAccepted(item.event, settings);
            }
        }
    }
    if (const size_t left = context_.raised->Take().size()) {
        std::fprintf(stderr, "corvane: %zu events raised in a chain were dropped\n", left);
    }
}

void IntakePipeline::TallyExcluded(std::time_t now) {
    // Moves the builder's exclusion count into the day's tally and sends the tally message when
    // Due says one is due.
    excluded_.Add(now, builder_.TakeExcluded());
    if (std::optional<std::string> due = excluded_.Due(now)) monitor_.Send(*due);
}

void IntakePipeline::Finish(int waitMs) {
    Process();
    // Settle runs again only when the final flush reports success.
    if (log_.FlushAtEnd(context_.dataFolder, waitMs)) Settle();
    ReportStore();
}

// One settings snapshot per batch: a reload lands between batches.
SettingsSnapshot IntakePipeline::RecompileSettings() {
    SettingsSnapshot settings =
        context_.settings ? context_.settings->Get() : std::make_shared<const CCorvaneDoc>();
    // Snapshots are compared by pointer, so the filters are compiled again only when a reload
    // hands over a new snapshot.
    if (settings != compiledFor_) {
        filters_.emplace(*settings);
        compiledFor_ = settings;
    }
    return settings;
}

size_t IntakePipeline::Build(const CCorvaneDoc& settings) {
    const bool showNames = settings.hostsDisplay == 1;
    size_t count = 0;
    for (size_t i = 0; i < batch_.size(); ++i) {
        if (builder_.Build(batch_.Bytes(i), batch_.From(i), batch_.Time(i), *filters_, showNames,
                           names_, accepted_[count])) {
            log_.Add(batch_.Time(i), accepted_[count].record);
            ++count;
        }
    }
    return count;
}

void IntakePipeline::Store() {
    if (log_.empty()) return;
    log_.Flush(context_.dataFolder);
    ReportStore();
}

// Says once when the log files stop taking lines and once when they take
// them again, and how many events were lost meanwhile.
void IntakePipeline::ReportStore() {
    if (log_.failing()) {
        storeFailures_.Fail("cannot append to the log files: " + log_.LastError());
    } else {
        storeFailures_.Recover("log files in " + context_.dataFolder + " are written again");
    }
    if (const uint64_t dropped = log_.TakeDropped()) {
        WriteToJournal(std::to_string(dropped) + " events were lost: the log files in " +
                       context_.dataFolder + " did not take them");
    }
}

void IntakePipeline::FanOut(size_t count, const CCorvaneDoc& settings) {
    for (size_t i = 0; i < count; ++i) {
        monitor_.Send(FormatMonitorMessage(MonitorKind::Add, accepted_[i].record));
    }
    for (size_t i = 0; i < count; ++i) {
        for (IEventListener* listener : context_.listeners) {
            listener->OnEventAccepted(accepted_[i], settings);
        }
    }
}

}  // namespace corvane
