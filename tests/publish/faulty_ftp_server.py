"""A real FTP server (pyftpdlib, a thread per connection) that misbehaves on
request, for what a well-behaved server cannot be made to do: refuse one
upload, refuse the listing, refuse renaming, answer slowly or from far away,
stop answering, drop a connection mid-upload, take uploads slowly, or take
few connections."""

import argparse
import collections
import logging
import os
import re
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import ThreadedFTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--passive", required=True, help="first-last")
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--refuse-store", action="append", default=[],
                        help="answer STOR of this name, or of a temporary "
                             "name for it, with 553")
    parser.add_argument("--refuse-list", action="store_true",
                        help="answer every NLST and MLSD with 451")
    parser.add_argument("--refuse-rename", action="store_true",
                        help="answer every RNFR with 502")
    parser.add_argument("--refuse-replace", action="store_true",
                        help="answer RNTO with 553 when the target exists")
    parser.add_argument("--delay-ms", type=int, default=0,
                        help="wait this long before answering each command")
    parser.add_argument("--latency-ms", type=int, default=0,
                        help="send each reply this long after its command came, as over a "
                             "link that far away: later commands are not held up")
    parser.add_argument("--max-connections", type=int, default=0,
                        help="answer connections beyond this many from one address with 421")
    parser.add_argument("--drop-during", default="",
                        help="close the connection when STOR of this name, or of a "
                             "temporary name for it, comes")
    parser.add_argument("--drop-times", type=int, default=1,
                        help="how many uploads of --drop-during are dropped (0: every one)")
    parser.add_argument("--hang-on", default="",
                        help="never answer this command (e.g. STOR), nor anything after it")
    parser.add_argument("--throttle", type=int, default=0,
                        help="take uploads at most this many bytes a second")
    parser.add_argument("--list-extra", action="append", default=[],
                        help="add this line to every name listing")
    parser.add_argument("--tls-cert", default="",
                        help="require TLS on control and data connections")
    parser.add_argument("--tls-key", default="")
    options = parser.parse_args()
    # Every command is logged ("<- STOR index") for the test to read.
    config_logging(level=logging.DEBUG)

    # The publishing run uploads to "_quillery-XXXXXXXX-" and the final name.
    def name_pattern(name):
        return re.compile(r"(?:_quillery-[0-9a-f]{8}-)?" + re.escape(name))

    refused_names = [name_pattern(name) for name in options.refuse_store]
    dropped_name = name_pattern(options.drop_during) if options.drop_during else None
    drops = {"left": options.drop_times or -1}
    drops_lock = threading.Lock()

    def take_drop():
        with drops_lock:
            if drops["left"] == 0:
                return False
            drops["left"] -= 1
            return True

    base = FTPHandler
    if options.tls_cert:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler
        base.certfile = options.tls_cert
        base.keyfile = options.tls_key
        base.tls_control_required = True
        base.tls_data_required = True

    class FaultyHandler(base):
        hanging = False

        def respond(self, resp, *args, **kwargs):
            if not options.latency_ms:
                super().respond(resp, *args, **kwargs)
                return
            # In order, each when its time has come.
            if not hasattr(self, "late_replies"):
                self.late_replies = collections.deque()
            self.late_replies.append((time.monotonic() + options.latency_ms / 1000.0, resp))
            # The greeting is made on the accepting thread, before the
            # connection moves to a thread of its own: sent from there.
            if threading.current_thread() is not threading.main_thread():
                self.schedule_late_replies()

        def add_channel(self, *args, **kwargs):
            super().add_channel(*args, **kwargs)
            # On the connection's own thread now, before its loop starts
            # (whose first wait would not see a reply scheduled here).
            if (threading.current_thread() is not threading.main_thread()
                    and getattr(self, "late_replies", None)):
                time.sleep(max(self.late_replies[-1][0] - time.monotonic(), 0))
                self.send_late_replies()

        def schedule_late_replies(self):
            wait = max(self.late_replies[-1][0] - time.monotonic(), 0)
            self.ioloop.call_later(wait, self.send_late_replies, _errback=self.handle_error)

        def send_late_replies(self):
            while self.late_replies and self.late_replies[0][0] <= time.monotonic() + 0.001:
                if not self.connected:
                    return
                super().respond(self.late_replies.popleft()[1])

        def close_when_done(self):
            # Replies still waiting for their time (the 421 that turns away a
            # connection over the limit, QUIT's 221) go out before the close.
            if getattr(self, "late_replies", None):
                time.sleep(max(self.late_replies[-1][0] - time.monotonic(), 0))
                self.send_late_replies()
            super().close_when_done()

        def pre_process_command(self, line, cmd, arg):
            refused = None
            if cmd == "STOR" and any(p.fullmatch(os.path.basename(arg)) for p in refused_names):
                refused = "553 Could not create file."
            elif cmd in ("NLST", "MLSD") and options.refuse_list:
                refused = "451 Listing refused."
            elif cmd == "RNFR" and options.refuse_rename:
                refused = "502 Command not implemented."
            elif (cmd == "RNTO" and options.refuse_replace
                  and os.path.exists(self.fs.ftp2fs(arg))):
                refused = "553 File exists."
            if self.hanging or cmd == options.hang_on or refused:
                # Logged as the handler logs what it carries out.
                self.logline("<- %s" % line)
            if self.hanging or cmd == options.hang_on:
                self.hanging = True
                return
            if options.delay_ms:
                time.sleep(options.delay_ms / 1000.0)
            if refused:
                self.respond(refused)
                return
            if (cmd == "STOR" and dropped_name
                    and dropped_name.fullmatch(os.path.basename(arg)) and take_drop()):
                self.logline("<- %s" % line)
                self.logline("dropping the connection")
                self.close()
                return
            super().pre_process_command(line, cmd, arg)

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if cmd == "NLST" and options.list_extra:
                data += "".join(name + "\r\n" for name in options.list_extra).encode("utf8")
            elif cmd == "MLSD" and options.list_extra:
                # The listing comes as a producer: collected, then extended.
                data = b"".join(iter(data.more, b"")) if isproducer else data
                isproducer = False
                data += "".join("type=file;size=1; " + name + "\r\n"
                                for name in options.list_extra).encode("utf8")
            super().push_dtp_data(data, isproducer, file, cmd)

    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, options.root, perm="elradfmwMT")
    FaultyHandler.authorizer = authorizer
    first, last = (int(p) for p in options.passive.split("-"))
    FaultyHandler.passive_ports = list(range(first, last + 1))
    if options.throttle:
        class SlowDTPHandler(ThrottledDTPHandler):
            read_limit = options.throttle
        FaultyHandler.dtp_handler = SlowDTPHandler

    server = ThreadedFTPServer(("127.0.0.1", options.port), FaultyHandler)
    if options.max_connections:
        server.max_cons_per_ip = options.max_connections
    server.serve_forever()


if __name__ == "__main__":
    main()
