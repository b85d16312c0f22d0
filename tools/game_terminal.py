"""A game program on a pseudo-terminal of its own, started as a player's shell starts it, and the
helpers around such a run: the keys as a terminal sends them, the terminal's state, a wait status
in words, and the fresh folder a run starts in. Shared by soak.py and window_replay.py."""

import errno
import fcntl
import os
import shutil
import signal
import termios

UP, DOWN, RIGHT, LEFT = b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D"
ESC, ENTER = b"\x1b", b"\r"


def terminal_state(fd):
    return termios.tcgetattr(fd), fcntl.fcntl(fd, fcntl.F_GETFL)


def in_raw_mode(fd):
    return not termios.tcgetattr(fd)[3] & termios.ICANON


def describe(status):
    if status is None:
        return "still running"
    if os.WIFSIGNALED(status):
        return "killed by %s" % signal.Signals(os.WTERMSIG(status)).name
    return "exit status %d" % os.WEXITSTATUS(status)


def fresh_folder(rundir, scratch, name):
    folder = os.path.join(scratch, name)
    shutil.copytree(rundir, folder)
    return folder


def working_folder(game, rundir, scratch):
    """A copy of the game's run folder under scratch, for a run that cannot change the build's own."""
    # The bee hunt finds its pictures in ../project beside its folder.
    if game == "hivegrid":
        project = os.path.join(os.path.dirname(os.path.abspath(rundir)), "project")
        base = os.path.join(scratch, "tree")
        shutil.copytree(project, os.path.join(base, "project"))
        return fresh_folder(rundir, base, "hivegrid")
    return fresh_folder(rundir, scratch, game)


class GameTerminal:
    """The program in folder with env, on a pseudo-terminal that is its controlling terminal, its
    standard input and output; its standard error goes to the file log_path."""

    def __init__(self, program, folder, env, log_path):
        self.master, self.slave = os.openpty()
        # A terminal as a player's shell leaves it: canonical, echoing, signal keys on.
        attrs = termios.tcgetattr(self.slave)
        attrs[3] |= termios.ICANON | termios.ECHO | termios.ISIG
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.before = terminal_state(self.slave)
        self.log_path = log_path
        log = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        self.pid = os.fork()
        if self.pid == 0:
            try:
                # As a player's shell starts it: Python ignores SIGPIPE, a background job SIGINT.
                for number in (signal.SIGPIPE, signal.SIGINT, signal.SIGQUIT):
                    signal.signal(number, signal.SIG_DFL)
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                os.dup2(self.slave, 0)
                os.dup2(self.slave, 1)
                os.dup2(log, 2)  # Kept apart from what the terminal shows.
                os.chdir(folder)
                os.execve(program, [program], env)
            finally:
                os._exit(127)
        os.close(log)
        os.set_blocking(self.master, False)
        self.status = None

    def read_new(self):
        """What the program wrote to the terminal that has not been read yet (b"" for nothing)."""
        chunks = []
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError as e:
                if e.errno in (errno.EAGAIN, errno.EIO):
                    break
                raise
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)

    def poll(self):
        """The wait status once the program has ended, else None."""
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
        return self.status

    def kill(self):
        if self.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            _, self.status = os.waitpid(self.pid, 0)

    def close(self):
        self.kill()
        os.close(self.master)
        os.close(self.slave)
