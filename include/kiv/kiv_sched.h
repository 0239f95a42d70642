/* Schedulers and the main-thread service pump.

   A scheduler keeps a list of clocks in order of due time and a logical time
   in milliseconds. The global scheduler is made at kernel start-up; its lock
   is the process-wide fallback lock (critical_enter(NULL)). A 1 ms timer
   thread advances the global scheduler's time; with overdrive on it runs the
   due clocks itself, with overdrive off it wakes the main thread, whose pump
   runs them. Other schedulers keep their own time and run when their owner
   calls scheduler_run. */
#ifndef KIV_SCHED_H
#define KIV_SCHED_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_scheduler kiv_scheduler;

/* Scheduler flag: shares the global scheduler's list, lock and time. */
#define KIV_SCHEDULER_GLOBALTIME 0x1

/* A new scheduler (a kernel object, freed with freeobject) with its own time,
   starting at 0, and its own clock list and lock. Free its clocks first. */
KIV_EXPORT kiv_scheduler *scheduler_new(void);
/* The global scheduler. */
KIV_EXPORT kiv_scheduler *scheduler_getglobal(void);
/* Makes s (null: none) the calling thread's scheduler; returns the previous one. */
KIV_EXPORT kiv_scheduler *scheduler_set(kiv_scheduler *s);
/* The calling thread's scheduler, else the global one. */
KIV_EXPORT kiv_scheduler *scheduler_get(void);
/* The scheduler of an object: its own "#S", else its patcher's "#S" (then also
   stored on the object), else the calling thread's, else the global one. */
KIV_EXPORT kiv_scheduler *scheduler_fromobject(void *x);
/* The scheduler's flag word (KIV_SCHEDULER_GLOBALTIME). */
KIV_EXPORT kiv_uint32 scheduler_getflags(kiv_scheduler *s);
/* The scheduler's lock: null stands for the global fallback lock. */
KIV_EXPORT void *scheduler_getlock(kiv_scheduler *s);
/* The scheduler's current time in ms; null and global-time schedulers give the
   global scheduler's time. */
KIV_EXPORT void scheduler_gettime_internal(kiv_scheduler *s, double *time);
KIV_EXPORT void scheduler_gettime(kiv_scheduler *s, double *time);
/* Sets the time of a scheduler that keeps its own time. */
KIV_EXPORT void scheduler_settime(kiv_scheduler *s, double time);
/* The logical time of the calling thread's scheduler, else of the global one. */
KIV_EXPORT double sched_gettime_current(void);
/* Advances a scheduler that keeps its own time to `until` and runs every clock
   due by then in the calling thread, taking turns with queued MIDI packets
   while MIDI drivers exist (at most the poll throttle of both per call);
   returns the number of clocks run. */
KIV_EXPORT kiv_atom_long scheduler_run(kiv_scheduler *s, double until);
/* The external time of a scheduler (always 0 here). */
KIV_EXPORT double scheduler_getexttime(kiv_scheduler *s);

/* Non-zero while the main thread runs the scheduler's poll of due clocks. */
KIV_EXPORT int sched_isinpoll(void);
/* Overdrive: 1 runs the global scheduler's clocks in the timer thread, 0 in
   the main thread's poll. */
KIV_EXPORT void sched_setoverdrive(int on);
KIV_EXPORT int sched_getoverdrive(void);
/* Pump and scheduler settings; values below their minimum are ignored. */
KIV_EXPORT void sched_setslop(double ms);             /* >= 1.0, start 25.0 */
KIV_EXPORT double sched_getslop(void);
KIV_EXPORT void sched_setpollthrottle(kiv_int32 n);   /* >= 1, start 40 */
KIV_EXPORT kiv_int32 sched_getpollthrottle(void);
KIV_EXPORT void sched_setqueuethrottle(kiv_int32 n);  /* >= 1, start 100 */
KIV_EXPORT kiv_int32 sched_getqueuethrottle(void);
KIV_EXPORT void sched_setsysqelemthrottle(kiv_int32 n); /* >= 1, start 1000 */
KIV_EXPORT kiv_int32 sched_getsysqelemthrottle(void);
KIV_EXPORT void sched_setrefreshinterval(double ms);  /* > 0, start 33.333 */
KIV_EXPORT double sched_getrefreshinterval(void);
/* The service-pass serial number: 1 at start, raised by each FIFO and
   system-queue pass. */
KIV_EXPORT kiv_uint32 serialno(void);
/* The stop counter ("stopscheduler" raises it, "resume" lowers it): while it
   is non-zero the clock and qelem duties do nothing. */
KIV_EXPORT void sched_stopscheduler(void);
KIV_EXPORT void sched_resumescheduler(void);
KIV_EXPORT int sched_isstopped(void);
/* Takeover: 1 while the audio engine drives the global scheduler (it calls
   polls it itself); the timer thread and the main-thread poll then
   leave its clocks alone. */
KIV_EXPORT void sched_set_takeover(int on);
KIV_EXPORT int sched_get_takeover(void);
/* The pending-poll field: 1 while the timer has woken the main thread for due
   clocks and the poll has not run yet; the first stop clears it. */
KIV_EXPORT int sched_pendingpoll(void);
/* "takedump": posts "time %.4f" with the calling thread's scheduler time, then
   one line per queued clock (index, due time, ms from now). */
KIV_EXPORT void sched_takedump(void);
/* The application went to the background / came back; only recorded. */
KIV_EXPORT void sched_suspend(void);
KIV_EXPORT void sched_resume(void);
KIV_EXPORT int sched_issuspended(void);

/* The 1 ms timer thread that advances the global scheduler; started by the
   first clock set on the global scheduler. */
KIV_EXPORT void systimer_start(void);
KIV_EXPORT void systimer_stop(void);
KIV_EXPORT int systimer_isrunning(void);
/* The timer period in ms (0 until the timer first starts, which makes it 1.0);
   a change re-arms the running timer. Values <= 0 are ignored. */
KIV_EXPORT void systimer_setperiod(double ms);
KIV_EXPORT double systimer_getperiod(void);
/* Re-arms the timer from now when it has drifted more than 1 ms behind its
   plan; 1 when it did. */
KIV_EXPORT int systimer_resync(void);
/* Stops the timer keeping the current time; the restart makes the system
   timer read that kept time again and starts the timer. */
KIV_EXPORT void systimer_stop_keeptime(void);
KIV_EXPORT void systimer_restart_kepttime(void);

/* ---- schedule queues ---- */

/* Hands 8-byte items from any thread to a callback that runs in the scheduler
   that was current when the queue was made. A kernel object: freeobject
   delivers what is still queued, then frees it. */
typedef struct kiv_schedqueue kiv_schedqueue;
typedef void (*kiv_schedqueue_fn)(void *arg, void *item);
KIV_EXPORT kiv_schedqueue *schedule_queue_new(void *arg, kiv_schedqueue_fn fn);
/* Copies the 8 bytes at item into the ring and sets the queue's clock to fire
   at once; 0, or -1 when the ring is full (it holds at most 16 items). */
KIV_EXPORT kiv_int32 schedule_queue(kiv_schedqueue *q, const void *item);

/* ---- the main-thread service pump ---- */

/* Wakes the pump for its qelem, system-queue and scheduler duties. Any thread. */
KIV_EXPORT void mainthread_wake_qelems(void);
KIV_EXPORT void mainthread_wake_sysqelems(void);
KIV_EXPORT void mainthread_wake_scheduler(void);
/* Starts the pump on the toolkit's message loop (sets the qelem and
   system-queue duties pending and schedules a wake). */
KIV_EXPORT void mainthread_pump_start(void);
/* One pump pass on the main thread; returns the ms until the next pass is
   wanted, or -1 when nothing is pending. Does nothing off the main thread. */
KIV_EXPORT double mainthread_pump_pass(void);
/* Runs the pump on the calling (main) thread for ms milliseconds, sleeping
   between passes until woken. Stands in for the message loop. */
KIV_EXPORT void mainthread_pump_run(double ms);
/* Starts the toolkit for the process on the main thread (once; later calls
   do nothing): its message manager, look-and-feels and desktop live until
   mainthread_toolkit_end. 0, -1 off the main thread. */
KIV_EXPORT int mainthread_toolkit_start(void);
/* Ends the toolkit (main thread, not during a run). */
KIV_EXPORT void mainthread_toolkit_end(void);
/* Runs the toolkit's message loop on the main thread, with the pump on it,
   until mainthread_toolkit_stop or maxms; starts the toolkit when that has
   not been done, and leaves it started. */
KIV_EXPORT void mainthread_toolkit_run(double maxms);
KIV_EXPORT void mainthread_toolkit_stop(void);
/* 1 when a duty is pending (a wake is owed). */
KIV_EXPORT int mainthread_pump_pending(void);
/* The pump's first duty interval (ms, start 2.0; values <= 0 are ignored). */
KIV_EXPORT void mainthread_pump_setinterval(double ms);
KIV_EXPORT double mainthread_pump_getinterval(void);

/* Binds the scheduler's entry points to their symbols (the symbol's thing is
   the function): "##suspend##" sched_suspend, "##_initialenable_##"
   sched_initialenable, "sched_start" systimer_start,
   "sched_midipacket_scheduler" (queues a kiv_midipacket of kiv_midi.h as
   sysmidi_enqbigpacket does) and "sched_disablequeue" (the MIDI input queue
   takes no more packets: the shutdown's first step). */
KIV_EXPORT void sched_init(void);
/* Leaves the suspended state and wakes the pump's clock and qelem duties. */
KIV_EXPORT void sched_initialenable(void);
KIV_EXPORT void sched_midipacket_scheduler(void *packet);
KIV_EXPORT void sched_disablequeue(void);

/* Stops the (never started) background-task workers. */
KIV_EXPORT void backgroundtask_stopthreads(void);

KIV_END_DECLS

#endif
